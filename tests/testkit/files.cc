// SPDX-License-Identifier: GPL-2.0-or-later
#include "files.h"

#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <glib.h>
#include <gtest/gtest.h>

namespace testkit {

namespace {
// Set up before any test runs, as the variable asks; the folder lives as long as the
// test program.
class ToolOnPath {
 public:
  // Acts only when PELLION_TEST_MKISOFS is exactly "xorrisofs". With no variable or any other
  // value, folder_ stays empty, and WithXorrisofs() reads that as the system tool. If the folder
  // or the link can't be made, the whole program aborts, because every test would otherwise build
  // with the wrong tool.
  ToolOnPath() {
    const char* tool = std::getenv("PELLION_TEST_MKISOFS");
    if (tool == nullptr || std::string(tool) != "xorrisofs") return;
    char tmpl[] = "/tmp/pellion-tool.XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    folder_ = tmpl;
    // mkdtemp makes the folder 0700, so 0755 lets other users reach the mkisofs link as well.
    chmod(folder_.c_str(), 0755);
    if (symlink("/usr/bin/xorrisofs", (folder_ + "/mkisofs").c_str()) != 0) std::abort();
    const char* path = std::getenv("PATH");
    // Falls back to /usr/bin:/bin when PATH is unset, so ordinary programs are still found. The
    // folder goes first, so the name mkisofs resolves to the xorrisofs link.
    setenv("PATH", (folder_ + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
  }
  // There is nothing to remove when the variable didn't ask for the link. The link must go first,
  // because rmdir only removes an empty folder.
  ~ToolOnPath() {
    if (folder_.empty()) return;
    unlink((folder_ + "/mkisofs").c_str());
    rmdir(folder_.c_str());
  }
  const std::string& folder() const { return folder_; }

 private:
  std::string folder_;
};
// A namespace-scope object: it is built during static initialization, before main and any test,
// and destroyed after main returns.
const ToolOnPath tool_on_path;
}  // namespace

bool WithXorrisofs() { return !tool_on_path.folder().empty(); }

// The link by full path or genisoimage by full path, so the caller's own search path plays no part
// in finding it.
std::string RealMkisofs() { return WithXorrisofs() ? tool_on_path.folder() + "/mkisofs" : "/usr/bin/genisoimage"; }

// mkdtemp replaces the Xs with a unique name and creates the folder 0700; 0755 lets other users
// read and enter it. A test can't go on without its folder, so failure aborts.
TempDir::TempDir() {
  char tmpl[] = "/tmp/pellion-test.XXXXXX";
  const char* made = mkdtemp(tmpl);
  if (!made) std::abort();
  path_ = made;
  chmod(path_.c_str(), 0755);
}

TempDir::~TempDir() {
  // Give back rights a test took away, then remove everything. By full path: the folder
  // of a stand-in alone on the search path goes while the search path is still its own.
  Capture("/bin/chmod -R u+rwx '" + path_ + "' 2>/dev/null; /bin/rm -rf '" + path_ + "'");
}

// The stream state is checked after writing, so a file that could not be opened and a failed write
// are reported alike, as a non-fatal test failure.
void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out) ADD_FAILURE() << "cannot write " << path;
}

// A missing or unreadable file gives an empty string, the same as an empty file.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Creates each missing parent, and an existing folder is no error; the result is not looked at.
void MakeDirs(const std::string& path) { g_mkdir_with_parents(path.c_str(), 0755); }

// Binding is what creates the socket entry in the file system, and the entry stays after the
// descriptor is closed.
void MakeSocket(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  close(fd);
}

// lstat rather than stat, so a dangling symbolic link or a socket counts as existing.
bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// Example: 5000000000 bytes gives part0 and part1 of 2000000000 each and part2 of 1000000000; the
// loop then ends with bytes at -1000000000. Zero or negative bytes make only the folder. truncate
// grows each empty file as a hole, so no blocks are used.
void MakeSparseFolder(const std::string& dir, int64_t bytes) {
  MakeDirs(dir);
  constexpr int64_t kPart = 2000000000;
  for (int i = 0; bytes > 0; ++i, bytes -= kPart) {
    const std::string part = dir + "/part" + std::to_string(i) + ".bin";
    WriteFile(part, "");
    if (truncate(part.c_str(), std::min(bytes, kPart)) != 0) ADD_FAILURE() << "truncate " << part;
  }
}

void MakeSmallSource(const std::string& dir) {
  MakeDirs(dir + "/src");
  MakeDirs(dir + "/out");
  WriteFile(dir + "/src/a.txt", "hello");
}

// An unset PATH is kept as the empty string, so the destructor then sets PATH to empty.
KeptSearchPath::KeptSearchPath() {
  const char* path = std::getenv("PATH");
  value_ = path ? path : "";
}

KeptSearchPath::~KeptSearchPath() { setenv("PATH", value_.c_str(), 1); }

// The body follows the "#!/bin/sh" line directly. A chmod failure is reported but the file stays.
void WriteScript(const std::string& path, const std::string& body, mode_t mode) {
  WriteFile(path, "#!/bin/sh\n" + body);
  if (chmod(path.c_str(), mode) != 0) ADD_FAILURE() << "cannot make " << path << " a program";
}

// Members are built in declaration order: kept_ takes PATH before any setenv here, and dir_ exists
// before Folder() is used. OffPath changes nothing. On destruction, dir_ is removed before kept_
// puts PATH back.
StandInTool::StandInTool(Place place, const std::string& name) : name_(name) {
  if (place == FirstOnPath) setenv("PATH", SearchPath().c_str(), 1);
  if (place == AloneOnPath) setenv("PATH", Folder().c_str(), 1);
}

// Delegates first, so PATH is already set when the script is written.
StandInTool::StandInTool(const std::string& body, Place place, const std::string& name) : StandInTool(place, name) {
  Write(body);
}

StandInFileManager::StandInFileManager()
    : desktop_file_(std::string(g_get_user_data_dir()) + "/applications/pellion-test-files.desktop"),
      mimeapps_(std::string(g_get_user_config_dir()) + "/mimeapps.list") {
  // The script writes received.part and then renames it. A rename within one folder is atomic, so
  // a poll of Received() never sees half the output. printf prints "$#" and then each argument,
  // one per line.
  WriteScript(dir_ / "files", "printf '%s\\n' \"$#\" \"$@\" > '" + (dir_ / "received.part") + "'\n" +
                                  "mv '" + (dir_ / "received.part") + "' '" + (dir_ / "received") + "'\n");
  MakeDirs(std::string(g_get_user_data_dir()) + "/applications");
  MakeDirs(g_get_user_config_dir());
  // With %u, the file manager is given one URI; NoDisplay keeps the entry out of menus.
  WriteFile(desktop_file_, "[Desktop Entry]\nType=Application\nName=Stand-in file manager\nExec=" + (dir_ / "files") +
                               " %u\nMimeType=inode/directory;\nNoDisplay=true\n");
  WriteFile(mimeapps_, "[Default Applications]\ninode/directory=pellion-test-files.desktop\n");
}

StandInFileManager::~StandInFileManager() {
  unlink(desktop_file_.c_str());
  unlink(mimeapps_.c_str());
}

// Empty until the script's rename has happened, and empty again after Forget() until the next
// start.
std::string StandInFileManager::Received() const {
  return Exists(dir_ / "received") ? ReadFile(dir_ / "received") : std::string();
}

void StandInFileManager::Forget() { unlink((dir_ / "received").c_str()); }

// rename returns 0 on success, so a nonzero result from either direction means failure. While it
// is away, the desktop entry still names a program that is missing.
void StandInFileManager::SetInstalled(bool installed) {
  const std::string program = dir_ / "files", away = dir_ / "files.away";
  if (installed ? rename(away.c_str(), program.c_str()) : rename(program.c_str(), away.c_str()))
    ADD_FAILURE() << "cannot move the stand-in file manager";
}

void StandInTool::Write(const std::string& body, mode_t mode) { WriteScript(Path(), body, mode); }

// Other arguments fall through to the script's later lines. For -version, exec replaces the shell,
// so the real tool's output and exit status come back as they are.
std::string VersionAsTheRealTool() { return "[ \"$1\" = -version ] && exec '" + RealMkisofs() + "' -version\n"; }

std::string ImageOfTheFolder() {
  // The loop sets image to the argument after -o and folder to the last argument. Example: "-V x
  // -o out.iso src" gives image out.iso and folder src. A failed build exits 99.
  return "image=''; folder=''; prev=''; for a in \"$@\"; do [ \"$prev\" = -o ] && image=$a; prev=$a; folder=$a; done\n"
         "/usr/bin/xorrisofs -quiet -r -J -joliet-long -o \"$image\" \"$folder\" >/dev/null 2>&1 || exit 99\n";
}

const char* const kVersionUnsaid = "[ \"$1\" = -version ] && exit 0\n";

// Uses >>, so each run adds one line and earlier runs stay. line is placed unquoted after echo.
std::string NoteEachRun(const std::string& file, const std::string& line) {
  return "echo " + line + " >> '" + file + "'\n";
}

SmallTmpfs::SmallTmpfs(const std::string& path, const char* size) : path_(path) {
  MakeDirs(path);
  // Mounting needs privilege; a refusal only leaves mounted_ false. A size of "2m" gives the
  // option "size=2m".
  mounted_ = mount("tmpfs", path.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) == 0;
}

SmallTmpfs::~SmallTmpfs() {
  // MNT_DETACH detaches the mount even while something still uses it.
  if (mounted_) umount2(path_.c_str(), MNT_DETACH);
}

LoopDisk::LoopDisk(const std::string& image, const std::string& node) {
  int status = 0;
  // losetup -f --show attaches the image to the first free device and prints its name. 2>&1 brings
  // losetup's error text into why_.
  std::string device = Capture("losetup -f --show '" + image + "' 2>&1", &status);
  while (!device.empty() && device.back() == '\n') device.pop_back();
  // rfind at position 0 is a prefix test: output that is not a /dev path is taken as failure.
  if (status != 0 || device.rfind("/dev/", 0) != 0) {
    why_ = "no loop device here: " + device;
    return;
  }
  struct stat st;
  // The mknod uses the loop device's own number (st_rdev), so node is a second node for the same
  // device. On failure the device is detached, so no loop device stays attached.
  if (stat(device.c_str(), &st) != 0 || !S_ISBLK(st.st_mode) || mknod(node.c_str(), S_IFBLK | 0600, st.st_rdev) != 0) {
    why_ = "no block device node could be made for " + device;
    Capture("losetup -d '" + device + "'");
    return;
  }
  device_ = device;
}

LoopDisk::~LoopDisk() {
  if (!device_.empty()) Capture("losetup -d '" + device_ + "'");
}

std::string LoopDisk::Contents() const { return ReadFile(device_); }

// Only standard output is read, unless the command redirects stderr itself. *status is pclose's
// wait status, so WEXITSTATUS gives the exit code. If popen fails, "" comes back and *status is
// left as it was.
std::string Capture(const std::string& command, int* status) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int st = pclose(p);
  if (status) *status = st;
  return out;
}

namespace {

// Runs python, which reads the extracted tree as sys.argv[1], on iso's files.
std::string CloudInitReads(const std::string& iso, const std::string& python) {
  // The tree lives in dir and goes when this function returns.
  TempDir dir;
  const std::string tree = dir / "tree";
  Capture("xorriso -osirrox on -indev '" + iso + "' -extract / '" + tree + "' >/dev/null 2>&1");
  // The script sits inside single quotes, so it must not contain one; the scripts here use only
  // double quotes. 2>&1 brings any traceback back as output.
  const std::string out = Capture("/usr/bin/python3 -c '" + python + "' '" + tree + "' 2>&1");
  // The extracted tree keeps the image's read-only modes.
  Capture("chmod -R u+w '" + tree + "' 2>/dev/null");
  return out;
}

}  // namespace

std::string CloudInitNoCloudUserData(const std::string& iso) {
  // The files DataSourceNoCloud asks of a mounted seed.
  return CloudInitReads(iso,
                        "import sys\n"
                        "from cloudinit import util\n"
                        "try:\n"
                        "    seed = util.pathprefix2dict(sys.argv[1], required=[\"user-data\", \"meta-data\"],\n"
                        "                                optional=[\"vendor-data\", \"network-config\"])\n"
                        "    print(seed[\"user-data\"].decode(), end=\"\")\n"
                        "except Exception as e:\n"
                        "    print(type(e).__name__ + \": \" + str(e))\n");
}

std::string CloudInitConfigDriveId(const std::string& iso) {
  return CloudInitReads(iso,
                        "import sys\n"
                        "from cloudinit.sources.helpers import openstack\n"
                        "try:\n"
                        "    print(openstack.ConfigDriveReader(sys.argv[1]).read_v2()[\"metadata\"][\"instance-id\"])\n"
                        "except Exception as e:\n"
                        "    print(type(e).__name__ + \": \" + str(e))\n");
}

// done() is asked once more at the deadline, so a condition that came true during the last sleep
// still counts. GLib sources are not run while waiting.
bool WaitUntil(const std::function<bool()>& done, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace testkit
