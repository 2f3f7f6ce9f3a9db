#pragma once

#include <functional>
#include <string>
#include <vector>

// Watches for message boxes while a test runs, notes what each said and answers it with OK: at
// once, or only once answerWhen holds (looked at as the boxes are watched, so that a box is
// answered even while the code under test waits for it).
class MessageBoxWatcher {
  public:
    struct Seen {
        std::string title;
        std::string text;
    };

    explicit MessageBoxWatcher(std::function<bool()> answerWhen = {});
    ~MessageBoxWatcher();

    const std::vector<Seen>& Shown() const { return seen_; }
    // Whether a box noted is still open.
    bool AnyOpen() const;

  private:
    static int Poll(void* self);

    unsigned source_;
    std::function<bool()> answerWhen_;
    std::vector<struct Seen> seen_;
    std::vector<void*> noted_; // the boxes noted, each with a reference
};
