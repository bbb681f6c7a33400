// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QStyleOptionButton>
#include <QtTest>

// Object names of the widgets that Tab visits, in order, starting at first.
inline QStringList TabChain(QWidget* first)
{
    QStringList order;
    QWidget* widget = first;
    do {
        if (widget->focusPolicy() & Qt::TabFocus)
            order << widget->objectName();
        widget = widget->nextInFocusChain();
    } while (widget != first);
    return order;
}

// Names of the labels and buttons of top whose text does not fit in them with their font.
inline QStringList ClippedTexts(QWidget* top)
{
    QStringList clipped;
    for (auto* label : top->findChildren<QLabel*>())
        if (label->sizeHint().width() > label->width() || label->sizeHint().height() > label->height())
            clipped << label->objectName();
    for (auto* button : top->findChildren<QPushButton*>()) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const QRect room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        if (button->fontMetrics().horizontalAdvance(button->text()) > room.width())
            clipped << button->objectName();
    }
    return clipped;
}

// Columns name, geometry and text of a table of controls.
inline void AddControlColumns()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
}

// Compares the control of the current row of such a table with the one top holds.
inline void CompareControl(QWidget* top)
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    auto* control = top->findChild<QWidget*>(name);
    QVERIFY(control);
    QCOMPARE(control->geometry(), geometry);
    QCOMPARE(control->property("text").toString(), text);
}
