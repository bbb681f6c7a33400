// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <QWidget>

class QComboBox;
class QLineEdit;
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

    // Emits autoStart from the event queue once the window has been painted.
    void PostAutoStart();

signals:
    void autoStart();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QComboBox* CbToken;
    QLineEdit* EdDirName;
    QPushButton* BtFolder;
    QPushButton* BtUpdate;
    QPushButton* BtModule;
    bool FPainted = false;
    bool FAutoStartPending = false;
};
