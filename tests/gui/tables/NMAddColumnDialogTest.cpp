/*
 * Drives the dialog through its child widgets, found by object name, and reads the entries back
 * through getDataType() and getColumnName(). One parameterised test ties the position in the type
 * box to the returned code, another runs exec() and ends it by a button or by closing. Renaming a
 * widget in the form breaks these lookups.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "NMAddColumnDialog.h"

namespace
{

struct TypeCase
{
    int index;
    int code;
};

class NMAddColumnDialogTypes : public ::testing::TestWithParam<TypeCase>
{
};

TEST_P(NMAddColumnDialogTypes, TypeCodeFollowsThePosition)
{
    NMAddColumnDialog dialog;
    auto* types = dialog.findChild<QComboBox*>(QStringLiteral("cbxDataType"));
    ASSERT_NE(types, nullptr);
    // the codes do not depend on the texts
    types->setItemText(0, QStringLiteral("Ganzzahl"));
    types->setCurrentIndex(GetParam().index);
    EXPECT_EQ(dialog.getDataType(), GetParam().code);
}

// Positions 0, 1 and 2 give the codes 2, 6 and 10. Index -1 clears the combo box's choice, and the
// code is then -1 as well.
INSTANTIATE_TEST_SUITE_P(Types, NMAddColumnDialogTypes,
                         ::testing::Values(TypeCase{0, 2}, TypeCase{1, 6}, TypeCase{2, 10}, TypeCase{-1, -1}));

TEST(NMAddColumnDialog, FormAndDefaults)
{
    NMAddColumnDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Add Column"));
    EXPECT_TRUE(dialog.isModal());
    auto* types = dialog.findChild<QComboBox*>(QStringLiteral("cbxDataType"));
    ASSERT_NE(types, nullptr);
    ASSERT_EQ(types->count(), 3);
    EXPECT_EQ(types->itemText(0), QStringLiteral("Integer"));
    EXPECT_EQ(types->itemText(1), QStringLiteral("Real"));
    EXPECT_EQ(types->itemText(2), QStringLiteral("String"));
    // untouched: an empty name and an integer column
    EXPECT_EQ(dialog.getColumnName(), QString());
    EXPECT_EQ(dialog.getDataType(), 2);
}

// how a run of exec() ends, and the result it returns
struct EndCase
{
    const char* how;
    int result;
};

class NMAddColumnDialogEnds : public ::testing::TestWithParam<EndCase>
{
};

TEST_P(NMAddColumnDialogEnds, ExecReturnsWhatTheUserDid)
{
    NMAddColumnDialog dialog;
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("lineEditColName"));
    ASSERT_NE(name, nullptr);
    const QString how = QString::fromLatin1(GetParam().how);
    // exec() blocks, so the user's part is queued beforehand. The timer fires once the dialog's
    // own event loop runs.
    QTimer::singleShot(0, &dialog, [&]() {
        name->setText(QStringLiteral("  new col "));
        if (how == QLatin1String("close"))
        {
            dialog.close();
        }
        else
        {
            // Here the case's text is the button's object name. Only "close" is handled apart, as
            // no button belongs to it.
            dialog.findChild<QPushButton*>(how)->click();
        }
    });
    EXPECT_EQ(dialog.exec(), GetParam().result);
    // blanks stay; the entry survives for the next run
    EXPECT_EQ(dialog.getColumnName(), QStringLiteral("  new col "));
}

// The results are the values of QDialog::Accepted and QDialog::Rejected. Closing the window counts
// as cancelling.
INSTANTIATE_TEST_SUITE_P(Ends, NMAddColumnDialogEnds,
                         ::testing::Values(EndCase{"btnAddCol", 1}, EndCase{"btnCancel", 0}, EndCase{"close", 0}));

} // namespace
