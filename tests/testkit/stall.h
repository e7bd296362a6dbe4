// SPDX-License-Identifier: GPL-2.0-or-later
// A stand-in for a disk that stalls in one folder, for the folder count's reading hook:
// the walker that reads a folder whose path ends so waits there until released, as on a
// network share that no longer answers. The count may leave that walker behind, so the
// hook shares the state with it instead of pointing into the test.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace testkit {

class Stall : public std::enable_shared_from_this<Stall> {
 public:
  // ending: of the folder's path, with its "/" ("/d7/").
  static std::shared_ptr<Stall> In(const std::string& ending) { return std::make_shared<Stall>(ending); }
  explicit Stall(std::string ending) : ending_(std::move(ending)) {}

  // The hook to hand the count; it holds this state.
  std::function<void(const std::string&)> Hook() {
    std::shared_ptr<Stall> self = shared_from_this();
    return [self](const std::string& folder) { self->Reading(folder); };
  }
  bool Waiting() const { return waiting_; }  // a walker waits in the folder
  bool Left() const { return left_; }        // released, it went on
  void Release() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      released_ = true;
    }
    wake_.notify_all();
  }

 private:
  void Reading(const std::string& folder) {
    if (folder.size() < ending_.size() || folder.compare(folder.size() - ending_.size(), ending_.size(), ending_) != 0)
      return;
    std::unique_lock<std::mutex> hold(lock_);
    waiting_ = true;
    wake_.wait(hold, [&] { return released_; });
    left_ = true;
  }

  const std::string ending_;
  std::mutex lock_;
  std::condition_variable wake_;
  bool released_ = false;
  std::atomic<bool> waiting_{false}, left_{false};
};

}  // namespace testkit
