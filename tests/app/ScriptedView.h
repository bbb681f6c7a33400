// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/View.h"
#include "common/Pin.h"

// Types the next scripted PIN into pin; false, as a cancel, when none is left.
inline bool TypeNextPin(std::deque<std::string>& answers, TPin& pin)
{
    pin.Clear();
    if (answers.empty())
        return false;
    pin.Append(answers.front());
    answers.pop_front();
    return true;
}

// The PIN dialog played from a script: each Execute takes the next answer (nothing = cancel).
class TScriptedPasswordDlg : public TPasswordDlg {
public:
    std::deque<std::optional<std::string>> answers;
    std::vector<int> maxLens;          // of every Execute, in order
    std::vector<std::string> prompts;  // shown by every Execute, in order

    bool Execute(int maxLen, TPin& pin) override
    {
        maxLens.push_back(maxLen);
        prompts.push_back(prompt);
        pin.Clear();
        if (answers.empty())
            return false;
        std::optional<std::string> answer = std::move(answers.front());
        answers.pop_front();
        if (!answer)
            return false;
        pin.Append(*answer);
        return true;
    }
    void SetPrompt(const std::string& text) override { prompt = text; }

private:
    std::string prompt;
};

struct TShownBox {
    std::string text;
    std::string caption;
    unsigned flags = 0;
    std::string details;
};

// A window that records what the logic does to it and answers from a script.
class TScriptedView : public TView {
public:
    std::vector<std::pair<std::string, int>> tokens;
    int selected = -1;
    std::string folder = "(untouched)";
    std::vector<TShownBox> boxes;
    std::optional<std::string> pickedFolder;                       // the picker's answer; nothing = cancel
    std::vector<std::pair<std::string, std::string>> pickerCalls;  // title, start
    bool canPickFile = true;
    std::vector<std::string> extraButtons;                 // of the boxes with a further button beside OK, in order
    std::deque<int> extraBoxAnswers;                       // of the boxes with a further button; IdOk when run out
    std::deque<std::optional<std::string>> pickedModules;  // the module picker's answers; nothing = cancel
    std::vector<std::string> modulePickerTitles;
    bool modulePickerOffered = false;  // beside the no-token text
    TScriptedPasswordDlg passwordDlg;
    std::vector<int> cursors;
    std::vector<std::pair<int, int>> progress;
    std::vector<std::string> progressKeys;  // the key in hand at each progress
    bool offersEveryToken = false;  // shows an entry for every token (/t *), as the windows do
    std::string everyTokenEntry;    // its text, once shown; selected while selected is -1
    int repaints = 0;
    bool autoStartPosted = false;
    bool closed = false;
    std::optional<std::string> noTokens;  // the text in place of the list, while it stands
    std::vector<std::string> runLines;

    void AddToken(const std::string& text, int slotIndex) override { tokens.emplace_back(text, slotIndex); }
    int TokenCount() const override { return static_cast<int>(tokens.size()); }
    int SelectedToken() const override { return selected; }
    void SelectToken(int position) override { selected = position; }
    int TokenSlot(int position) const override { return tokens.at(static_cast<std::size_t>(position)).second; }
    void AddEveryTokenEntry(const std::string& text) override
    {
        if (!offersEveryToken)
            return;
        everyTokenEntry = text;
        selected = -1;
    }
    bool EveryTokenChosen() const override { return !offersEveryToken || selected == -1; }
    void ClearTokens() override
    {
        tokens.clear();
        selected = -1;
        everyTokenEntry.clear();
        noTokens.reset();
    }
    void ShowNoTokens(const std::string& text) override { noTokens = text; }
    void AddRunLine(const std::string& line) override { runLines.push_back(line); }
    // Whether the update button can be pressed: not while the no-token text stands.
    bool UpdateEnabled() const { return !noTokens; }

    std::string FolderText() const override { return folder; }
    void SetFolderText(const std::string& text) override { folder = text; }

    int ShowMessageBox(const std::string& text, const std::string& caption, unsigned flags,
                       const std::string& details) override
    {
        boxes.push_back({text, caption, flags, details});
        return IdOk;
    }
    std::optional<std::string> PickFolder(const std::string& title, const std::string& start) override
    {
        pickerCalls.emplace_back(title, start);
        return pickedFolder;
    }
    bool CanPickFile() const override { return canPickFile; }
    int ShowMessageBoxWithButton(const std::string& text, const std::string& caption, unsigned flags,
                                 const std::string& extraButton) override
    {
        boxes.push_back({text, caption, flags, ""});
        extraButtons.push_back(extraButton);
        return TakeFront(extraBoxAnswers, IdOk);
    }
    std::optional<std::string> PickModuleFile(const std::string& title) override
    {
        modulePickerTitles.push_back(title);
        return TakeFront(pickedModules, std::optional<std::string>());
    }
    void OfferModulePicker(bool offered) override { modulePickerOffered = offered; }
    TPasswordDlg& PasswordDlg() override { return passwordDlg; }

    void SetScreenCursor(int cursor) override { cursors.push_back(cursor); }
    void WriteProgress(int written, int total, const std::string& keyName) override
    {
        progress.emplace_back(written, total);
        progressKeys.push_back(keyName);
    }
    void Repaint() override { ++repaints; }
    void PostAutoStart() override { autoStartPosted = true; }
    void Close() override { closed = true; }

private:
    template <class T>
    static T TakeFront(std::deque<T>& answers, T otherwise)
    {
        if (answers.empty())
            return otherwise;
        T answer = std::move(answers.front());
        answers.pop_front();
        return answer;
    }
};
