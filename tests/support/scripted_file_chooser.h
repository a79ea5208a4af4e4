#pragma once
// A file chooser that answers from a script and records what it was asked.

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "control/file_chooser.h"

namespace vandro::testing {

class ScriptedFileChooser : public FileChooser {
  public:
    /// Answers in order; nothing (a cancel) once a script runs out.
    std::deque<std::optional<std::string>> openAnswers;
    std::deque<std::optional<std::string>> saveAnswers;
    /// What each dialog was asked, in order.
    std::vector<FileDialogRequest> openRequests;
    std::vector<FileDialogRequest> saveRequests;
    /// Answers to ConfirmReplace in order; no (keep the file) once the script runs out.
    std::deque<bool> replaceAnswers;
    std::vector<std::string> replaceQuestions;
    /// Answers to ConfirmOtherForm in order; no (save nothing) once the script runs out.
    std::deque<bool> otherFormAnswers;
    std::vector<std::pair<std::string, std::string>> otherFormQuestions;  ///< reason, path
    /// Runs while a dialog is up, as the event loop of a modal dialog would run timers.
    std::function<void()> whileShown;

    std::optional<std::string> ChooseOpen(const FileDialogRequest& request) override {
        return Answer(request, openRequests, openAnswers);
    }
    std::optional<std::string> ChooseSave(const FileDialogRequest& request) override {
        return Answer(request, saveRequests, saveAnswers);
    }

    bool ConfirmReplace(const std::string& path) override {
        replaceQuestions.push_back(path);
        return Next(replaceAnswers);
    }

    bool ConfirmOtherForm(const std::string& reason, const std::string& path) override {
        otherFormQuestions.emplace_back(reason, path);
        return Next(otherFormAnswers);
    }

  private:
    static bool Next(std::deque<bool>& answers) {
        if (answers.empty()) return false;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::optional<std::string> Answer(const FileDialogRequest& request,
                                      std::vector<FileDialogRequest>& requests,
                                      std::deque<std::optional<std::string>>& answers) {
        requests.push_back(request);
        if (whileShown) whileShown();
        if (answers.empty()) return std::nullopt;
        std::optional<std::string> answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

}  // namespace vandro::testing
