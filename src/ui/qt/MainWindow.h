// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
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
    QProgressBar* PbWrite;
    QLabel* LbKey;
    std::function<bool()> FMayClose;
    bool FPainted = false;
    bool FAutoStartPending = false;
};
