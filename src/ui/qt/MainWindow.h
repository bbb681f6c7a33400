// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

// The main window Form1: token list, folder field, folder button and update button; beside the
// no-token text, a button to pick the token's module.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

    QComboBox* TokenList() const { return CbToken; }
    QLineEdit* FolderEdit() const { return EdDirName; }
    QPushButton* FolderButton() const { return BtFolder; }
    QPushButton* UpdateButton() const { return BtUpdate; }
    QPushButton* ModuleButton() const { return BtModule; }
    QLabel* NoTokensLabel() const { return LbNoTokens; }
    QListWidget* RunLines() const { return LbRuns; }

    // text in place of the token list; the update button is disabled until the list shows again.
    void ShowNoTokens(const QString& text);
    void ShowTokenList();
    // One line of the wait for tokens; the lines show below the button from the first one on.
    void AddRunLine(const QString& line);

    QProgressBar* Progress() const { return PbWrite; }
    QLabel* KeyInHand() const { return LbKey; }

    // Emits autoStart from the event queue once the window has been painted.
    void PostAutoStart();
    void SetControlsEnabled(bool enabled);
    // The writes' progress in place of the update button, until the controls are enabled again.
    void ShowProgress(int written, int total, const QString& keyName);
    // Asked as the window is to close: false keeps it open.
    void SetCloseGuard(std::function<bool()> mayClose) { FMayClose = std::move(mayClose); }

signals:
    void autoStart();

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QComboBox* CbToken;
    QLineEdit* EdDirName;
    QPushButton* BtFolder;
    QPushButton* BtUpdate;
    QPushButton* BtModule;
    QLabel* LbNoTokens;
    QListWidget* LbRuns;
    QProgressBar* PbWrite;
    QLabel* LbKey;
    std::function<bool()> FMayClose;
    QWidget* FFocused = nullptr;  // the control that had the focus as the controls were turned off
    bool FPainted = false;
    bool FAutoStartPending = false;
};
