// SPDX-License-Identifier: Apache-2.0
#include "app/MessageDlg.h"

#include "app/View.h"

namespace {
// OK with Cancel gives OK/Cancel and OK alone gives OK; any set with Yes gives Yes/No, as the No
// bit is not checked. Every other set, even an empty one, gives OK/Cancel.
unsigned ButtonFlags(TMsgDlgButtons buttons)
{
    if ((buttons & mbOK) && (buttons & mbCancel))
        return MbOkCancel;
    if (buttons & mbOK)
        return MbOk;
    if (buttons & mbYes)
        return MbYesNo;
    return MbOkCancel;
}

unsigned IconFlag(TMsgDlgType dlgType)
{
    // Only warnings and errors get an icon; every other kind gives 0.
    switch (dlgType) {
    case mtWarning: return MbIconWarning;
    case mtError: return MbIconError;
    default: return 0;
    }
}
}  // namespace

unsigned MessageBoxFlags(TMsgDlgType dlgType, TMsgDlgButtons buttons)
{
    return ButtonFlags(buttons) | IconFlag(dlgType);
}
