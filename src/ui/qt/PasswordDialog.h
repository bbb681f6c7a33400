// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <QDialog>

#include "app/View.h"

class QLabel;
class QLineEdit;
class QPushButton;

// The PIN dialog PasswordDlg: one masked field, OK (Enter) and Cancel (Esc, close box).
class PasswordDialog : public QDialog, public TPasswordDlg {
    Q_OBJECT
public:
    explicit PasswordDialog(QWidget* owner = nullptr);

    bool Execute(int maxLen, TPin& pin) override;
    // The caption of the field names the token, whole: on a line of its own when the request
    // and the name together are wider than the field, the dialog as wide as that line needs.
    void SetPrompt(const std::string& text) override;

private:
    void TakeTypedText(TPin& pin);
    void Layout(int extraWidth, int extraHeight);
    void CentreOverOwner();

    QLabel* FLabel;
    QLineEdit* FPassword;
    QPushButton* FOk;
    QPushButton* FCancel;
};
