/*
 * Checks which controller settings can be removed, listed and cleared. The fixture stores five
 * keys: four reserved ones and Scenario, which stands for a setting of the model itself. An
 * invalid QVariant passed to updateSettings() asks for removal, and settingsUpdated is expected
 * whether or not the stored value changes.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "NMModelController.h"

class NMControllerSettings : public ::testing::Test
{
protected:
    NMControllerSettings()
    {
        for (const char* key : {"Workspace", "UserModels", "ORVANEPath", "TimeFormat", "Scenario"})
        {
            ctrl.updateSettings(QString::fromLatin1(key), QStringLiteral("value-%1").arg(key));
        }
    }

    NMModelController ctrl;
};

TEST_F(NMControllerSettings, InvalidValueKeepsThreeReservedKeysOnly)
{
    // Created after the fixture has filled the settings, so the spy counts the five calls below
    // alone.
    QSignalSpy updated(&ctrl, &NMModelController::settingsUpdated);
    for (const char* key : {"Workspace", "UserModels", "ORVANEPath", "TimeFormat", "Scenario"})
    {
        ctrl.updateSettings(QString::fromLatin1(key), QVariant());
    }
    EXPECT_EQ(updated.count(), 5);
    // The signal passes on the invalid value although Workspace keeps its stored one.
    EXPECT_FALSE(updated.at(0).at(1).value<QVariant>().isValid());
    EXPECT_EQ(ctrl.getSetting("Workspace").toString(), QStringLiteral("value-Workspace"));
    EXPECT_EQ(ctrl.getSetting("UserModels").toString(), QStringLiteral("value-UserModels"));
    EXPECT_EQ(ctrl.getSetting("ORVANEPath").toString(), QStringLiteral("value-ORVANEPath"));
    // TimeFormat can be removed this way, yet clearModelSettings() leaves it alone.
    EXPECT_FALSE(ctrl.getSetting("TimeFormat").isValid());
    EXPECT_FALSE(ctrl.getSetting("Scenario").isValid());
}

TEST_F(NMControllerSettings, ValidValuesReplaceAndAlwaysSignal)
{
    QSignalSpy updated(&ctrl, &NMModelController::settingsUpdated);
    // An empty string still makes a valid QVariant, so it is stored and does not remove the key.
    // Storing the same value again signals again.
    ctrl.updateSettings(QStringLiteral("Scenario"), QString(""));
    ctrl.updateSettings(QStringLiteral("Scenario"), QString(""));
    EXPECT_EQ(updated.count(), 2);
    EXPECT_TRUE(ctrl.getSetting("Scenario").isValid());
    EXPECT_EQ(ctrl.getSetting("Scenario").toString(), QString());
    EXPECT_FALSE(ctrl.getSetting("Missing").isValid());
}

TEST_F(NMControllerSettings, ListAndClearLeaveReservedKeys)
{
    ctrl.updateSettings(QStringLiteral("Alpha"), 1);
    EXPECT_EQ(ctrl.getModelSettingsList(), QStringList({"Alpha", "Scenario"}));

    QSignalSpy updated(&ctrl, &NMModelController::settingsUpdated);
    ctrl.clearModelSettings();
    ASSERT_EQ(updated.count(), 2);
    EXPECT_EQ(updated.at(0).at(0).toString(), QStringLiteral("Alpha"));
    EXPECT_EQ(updated.at(1).at(0).toString(), QStringLiteral("Scenario"));
    EXPECT_FALSE(updated.at(1).at(1).value<QVariant>().isValid());
    EXPECT_TRUE(ctrl.getModelSettingsList().isEmpty());
    EXPECT_EQ(ctrl.getSetting("TimeFormat").toString(), QStringLiteral("value-TimeFormat"));
    EXPECT_TRUE(ctrl.getSetting("Workspace").isValid());
}
