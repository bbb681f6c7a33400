#pragma once
#include <ostream>
#include <string>
#include <vector>

#include "ScriptedView.h"
#include "app/FmMain.h"

// Plays the window's start as a front-end does: creation, showing, then the posted start-up check.
inline int StartForm(TForm1& form, TScriptedView& view)
{
    form.FormCreate();
    if (form.Terminated())
        return form.ExitStatus();
    form.FormShow();
    if (view.autoStartPosted)
        form.WMAutoStart();
    return form.ExitStatus();
}

inline std::vector<TShownBox> OneBox(const std::string& text, unsigned flags)
{
    return {{text, TForm1::Caption, flags, ""}};
}

inline void PrintTo(const TShownBox& box, std::ostream* out)
{
    *out << "{\"" << box.text << "\", flags " << box.flags << ", details \"" << box.details << "\"}";
}

inline bool operator==(const TShownBox& a, const TShownBox& b)
{
    return a.text == b.text && a.caption == b.caption && a.flags == b.flags && a.details == b.details;
}
