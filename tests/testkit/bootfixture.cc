// SPDX-License-Identifier: GPL-2.0-or-later
#include "bootfixture.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <glibmm/shell.h>

#include "bootfiles.h"
#include "files.h"

namespace testkit {

// isolinux's SAY and DISPLAY texts never reach the serial port, but ldlinux's line
// "Loading <kernel>... failed" does, and only after ldlinux.c32 has read isolinux.cfg
// from the image: the kernel's name is the marker.
const char* const kBiosMarker = "pellion-bios-booted";
const char* const kUefiMarker = "PELLION-UEFI-BOOTED";

namespace {

std::string Quoted(const std::string& s) { return Glib::shell_quote(s); }

// Runs a shell command that must succeed; the test kit can't go on without it.
void MustRun(const std::string& command) {
  int status = 0;
  const std::string out = Capture(command + " 2>&1", &status);
  if (status != 0) throw std::runtime_error(command + " failed:\n" + out);
}

// GRUB as one EFI program with its grub.cfg inside, made once: grub-mkstandalone
// costs a fraction of a second with only the modules the configuration uses.
const std::string& EfiLoader() {
  static TempDir dir;
  static const std::string loader = [] {
    WriteFile(dir / "grub.cfg",
              "insmod serial\n"
              "serial --unit=0 --speed=115200\n"
              "terminal_output serial\n"
              "echo " + std::string(kUefiMarker) + "\n"
              "sleep 3600\n");
    const std::string path = dir / "BOOTX64.EFI";
    MustRun("grub-mkstandalone -O x86_64-efi -o " + Quoted(path) +
            " --install-modules='serial terminal echo sleep normal' --locales= --fonts= --themes= " +
            Quoted("boot/grub/grub.cfg=" + dir / "grub.cfg"));
    return path;
  }();
  return loader;
}

// A QEMU that is ended and reaped however the test leaves it.
class Machine {
 public:
  Machine(const std::vector<std::string>& args, const std::string& log) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      // A test program killed at its timeout takes its machine with it.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd >= 0) {
        dup2(fd, 1);
        dup2(fd, 2);
      }
      execvp(argv[0], argv.data());
      _exit(127);
    }
  }
  ~Machine() {
    if (pid_ <= 0 || stopped_) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  bool Stopped() {
    if (!stopped_ && pid_ > 0) stopped_ = waitpid(pid_, nullptr, WNOHANG) == pid_;
    return stopped_ || pid_ <= 0;
  }

 private:
  pid_t pid_ = -1;
  bool stopped_ = false;
};

}  // namespace

void MakeBootFixture(const std::string& dir) {
  CopyFileTo(kIsolinuxBin, dir + "/isolinux/isolinux.bin");
  CopyFileTo(kLdlinuxC32, dir + "/isolinux/ldlinux.c32");
  // SERIAL must come first: it turns the serial port on for all that follows.
  WriteFile(dir + "/isolinux/isolinux.cfg",
            "SERIAL 0 115200\n"
            "PROMPT 0\n"
            "TIMEOUT 0\n"
            "DEFAULT marker\n"
            "LABEL marker\n"
            "  KERNEL " + std::string(kBiosMarker) + "\n");
  MakeFatImage(dir + "/boot/grub/efi.img");
  const std::string efi = Quoted(dir + "/boot/grub/efi.img");
  MustRun("mmd -i " + efi + " ::/EFI ::/EFI/BOOT && mcopy -i " + efi + " " + Quoted(EfiLoader()) +
          " ::/EFI/BOOT/BOOTX64.EFI");
}

BootResult BootsInQemu(const std::string& image, Firmware firmware, Medium medium, const std::string& marker,
                       int deadline_ms) {
  TempDir dir;
  const std::string serial = dir / "serial";
  // reboot-timeout=0 with -no-reboot: SeaBIOS that finds nothing to boot stops the
  // machine at once instead of retrying for a minute.
  std::vector<std::string> args = {"qemu-system-x86_64", "-display", "none", "-monitor", "none", "-nodefaults",
                                   "-no-reboot", "-boot", "reboot-timeout=0", "-m", "256", "-serial",
                                   "file:" + serial};
  if (firmware == Firmware::Uefi) {
    // The firmware keeps its variables in the writable flash: a private copy each boot.
    MustRun("cp /usr/share/OVMF/OVMF_VARS_4M.fd " + Quoted(dir / "vars.fd"));
    args.insert(args.end(), {"-machine", "q35", "-drive",
                             "if=pflash,format=raw,readonly=on,file=/usr/share/OVMF/OVMF_CODE_4M.fd", "-drive",
                             "if=pflash,format=raw,file=" + dir / "vars.fd"});
  }
  // QEMU's -drive takes commas in a file name doubled.
  std::string file;
  for (char c : image) file += c == ',' ? std::string(",,") : std::string(1, c);
  if (medium == Medium::Cd) {
    args.insert(args.end(), {"-drive", "file=" + file + ",media=cdrom,readonly=on,format=raw"});
  } else {
    // snapshot: a boot loader that writes to its disk leaves the image as it was built.
    args.insert(args.end(), {"-drive", "file=" + file + ",format=raw,snapshot=on"});
  }

  BootResult result;
  {
    Machine machine(args, dir / "qemu.log");
    // UEFI firmware with nothing to boot ends in its shell, where it would wait for ever.
    WaitUntil([&] {
      result.serial = Exists(serial) ? ReadFile(serial) : "";
      result.booted = result.serial.find(marker) != std::string::npos;
      return result.booted || result.serial.find("Shell> ") != std::string::npos || machine.Stopped();
    }, deadline_ms);
  }
  if (!result.booted) {
    const std::string qemu = ReadFile(dir / "qemu.log");
    if (!qemu.empty()) result.serial += "\n[qemu] " + qemu;
  }
  return result;
}

bool HasEfiSystemPartition(const std::string& image) {
  // "MBR partition      :   2   0x00  0xef          140         2880", or a GPT entry of
  // the EFI system type, C12A7328-F81F-11D2-BA4B-00A0C93EC93B as xorriso prints its bytes.
  static const std::regex kEfiPartition(
      "^MBR partition +: +[0-9]+ +0x[0-9a-f]+ +0xef |^GPT type GUID +: +[0-9]+ +28732ac11ff8d211ba4b00a0c93ec93b");
  std::istringstream report(Capture("xorriso -indev " + Quoted(image) + " -report_system_area plain 2>/dev/null"));
  for (std::string line; std::getline(report, line);)
    if (std::regex_search(line, kEfiPartition)) return true;
  return false;
}

}  // namespace testkit
