// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;

// The main window Form1: token list, folder field, folder button and update button.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

    QComboBox* TokenList() const { return cbToken_; }
    QLineEdit* FolderEdit() const { return edDirName_; }
    QPushButton* FolderButton() const { return btFolder_; }
    QPushButton* UpdateButton() const { return btUpdate_; }

    // Emits autoStart from the event queue once the window has been painted.
    void PostAutoStart();

signals:
    void autoStart();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QComboBox* cbToken_;
    QLineEdit* edDirName_;
    QPushButton* btFolder_;
    QPushButton* btUpdate_;
    bool painted_ = false;
    bool autoStartPending_ = false;
};
