#pragma once

#include "tests/support/Input.h"

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

// Answers the next save dialogs as a user would: it opens the folder, picks a filter entry when
// asked to, types the name and presses Return, and clicks "Replace" when GTK asks whether an
// existing file may be replaced. Each dialog is noted as it first appeared. A dialog still open
// and in front a few seconds after its answer, its keys lost on the way, is answered again.
class SaveDialogDriver {
  public:
    struct Seen {
        std::string title;
        std::vector<std::string> filters;
        std::string selectedFilter;
        std::string folder; // the folder it opened in
        std::string name;   // the name it proposed
        bool modal;
        GtkWindow* transientFor;
    };
    enum class Answer { Save, Cancel, CloseOwner };

    explicit SaveDialogDriver(Input& input);
    ~SaveDialogDriver();

    // The answer to the next dialog; filter names an entry to select first (empty: as offered).
    // An empty name keeps the name the dialog proposes.
    void SaveAs(const std::string& folder, const std::string& name, const std::string& filter = "");
    void Cancel() { answer_ = Answer::Cancel; }
    // Closes the window the dialog belongs to instead of answering.
    void CloseOwner() { answer_ = Answer::CloseOwner; }

    // Holds the answer to a dialog until the condition holds, looked at while the dialog shows.
    void AnswerWhen(std::function<bool()> condition) { answerWhen_ = std::move(condition); }

    const std::vector<Seen>& Shown() const { return seen_; }
    int ReplaceQuestions() const { return replaceQuestions_; }

  private:
    static gboolean Poll(gpointer self);
    void Answer(GtkWindow* dialog);
    void Respond(GtkWindow* dialog, enum Answer answer);
    void AnswerAgainIfLost();
    void ConfirmReplace(GtkWindow* question);
    void ClickReplace(GtkWindow* question);
    void ClickAgainIfLost();

    Input& input_;
    unsigned source_;
    enum Answer answer_ = Answer::Cancel;
    std::string folder_, name_, filter_;
    std::vector<Seen> seen_;
    int replaceQuestions_ = 0;
    // The dialog last answered, with what and when, and how often it was answered again.
    GtkWindow* answered_ = nullptr;
    enum Answer given_ = Answer::Cancel;
    gint64 answeredAt_ = 0;
    int retries_ = 0;
    // The replace question last clicked, when, and how often it was clicked again.
    GtkWindow* question_ = nullptr;
    gint64 clickedAt_ = 0;
    int questionRetries_ = 0;
    std::function<bool()> answerWhen_;
};
