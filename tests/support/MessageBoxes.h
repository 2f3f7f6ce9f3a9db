#pragma once

#include <string>
#include <vector>

// Watches for message boxes while a test runs, notes what each said and answers it with OK.
class MessageBoxWatcher {
  public:
    struct Seen {
        std::string title;
        std::string text;
    };

    MessageBoxWatcher();
    ~MessageBoxWatcher();

    const std::vector<Seen>& Shown() const { return seen_; }

  private:
    unsigned source_;
    std::vector<struct Seen> seen_;
};
