#pragma once
#include <QDialog>

#include "app/View.h"

class QLineEdit;

// The PIN dialog PasswordDlg: one masked field, OK (Enter) and Cancel (Esc, close box).
class PasswordDialog : public QDialog, public TPasswordDlg {
    Q_OBJECT
public:
    explicit PasswordDialog(QWidget* owner = nullptr);

    bool Execute(int maxLen) override;
    std::string Password() const override;
    void ClearPassword() override;

private:
    void CentreOverOwner();

    QLineEdit* password_;
};
