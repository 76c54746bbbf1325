// How many of something are under way (calls into a plug-in, handlers of the window), counted
// by scope so that every way out, a throw included, counts down.
#pragma once

#include <functional>
#include <utility>

namespace tessil {

class NestingLevel {
 public:
  // One more under way in `depth`; `afterOutermost` runs when the outermost one ends.
  explicit NestingLevel(int& depth, std::function<void()> afterOutermost = {})
      : depth_(depth), afterOutermost_(std::move(afterOutermost)) {
    ++depth_;
  }
  ~NestingLevel() {
    if (--depth_ == 0 && afterOutermost_) afterOutermost_();
  }
  NestingLevel(const NestingLevel&) = delete;
  NestingLevel& operator=(const NestingLevel&) = delete;

 private:
  int& depth_;
  std::function<void()> afterOutermost_;
};

}  // namespace tessil
