// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <ostream>
#include <string>
#include <vector>

#include "ScriptedView.h"
#include "app/FmMain.h"
#include "app/StartUp.h"

// Starts the window as the console front-end does, the posted start-up check running at once.
inline int StartForm(TForm1& form, TScriptedView& view)
{
    TInlineFormHost host([&view] { return view.autoStartPosted; });
    return RunForm(form, host);
}

// The boxes shown, their details left out (a writing run lists its certificates there).
inline std::vector<TShownBox> WithoutDetails(std::vector<TShownBox> boxes)
{
    for (TShownBox& box : boxes)
        box.details.clear();
    return boxes;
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
