#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <vtkIntArray.h>
#include <vtkNew.h>
#include <vtkStringArray.h>
#include <vtkTable.h>
#include <vtkUnsignedCharArray.h>

#include <gtest/gtest.h>

#include "DUZizizRun.h"
#include "nmTableTestSupport.h"

namespace
{
template <class Array>
vtkSmartPointer<Array> column(const char* name, std::initializer_list<int> values)
{
    vtkSmartPointer<Array> a = vtkSmartPointer<Array>::New();
    a->SetName(name);
    for (const int v : values)
    {
        a->InsertNextValue(v);
    }
    return a;
}

class DUZizizRunFiles : public nmtest::TempDirTest
{
};
} // namespace

// the feature table as users get it: hole rows and the feature columns go, whichever the array
// type of the hole mark (unsigned chars from a vector layer, integers from a database)
TEST(DUZizizRunTable, LeavesOutHoleRowsAndTheFeatureColumns)
{
    for (const bool fromDatabase : {false, true})
    {
        vtkNew<vtkTable> table;
        table->AddColumn(column<vtkIntArray>("nm_id", {0, 0, 1}));
        if (fromDatabase)
        {
            table->AddColumn(column<vtkIntArray>("nm_hole", {0, 1, 0}));
        }
        else
        {
            table->AddColumn(column<vtkUnsignedCharArray>("nm_hole", {0, 1, 0}));
        }
        table->AddColumn(column<vtkUnsignedCharArray>("nm_sel", {0, 0, 1}));
        table->AddColumn(column<vtkIntArray>("area", {10, 20, 30}));
        vtkNew<vtkStringArray> names;
        names->SetName("name");
        for (const char* n : {"a", "hole of a", "b"})
        {
            names->InsertNextValue(n);
        }
        table->AddColumn(names);

        vtkSmartPointer<vtkTable> out = DUZizizRun::featureTable(table);
        ASSERT_EQ(out->GetNumberOfColumns(), 2) << fromDatabase;
        EXPECT_STREQ(out->GetColumn(0)->GetName(), "area");
        ASSERT_EQ(out->GetNumberOfRows(), 2) << fromDatabase;
        EXPECT_EQ(out->GetValue(1, 0).ToInt(), 30);
        EXPECT_EQ(out->GetValue(1, 1).ToString(), "b");
    }
}

// a folder that cannot be made (a file in its place) is replaced by the fallback, or, without
// one, named as the one that failed; the others are made all the same up to it
TEST_F(DUZizizRunFiles, AFolderThatCannotBeMadeGoesToTheFallbackOrIsNamed)
{
    QFile inTheWay(QStringLiteral("opt_lp"));
    ASSERT_TRUE(inTheWay.open(QIODevice::WriteOnly));
    inTheWay.close();
    const QString here = QDir::currentPath();

    DUZizizRun::ResultFolders folders = DUZizizRun::resultFolders();
    EXPECT_EQ(DUZizizRun::makeResultFolders(here, folders, QStringLiteral("scenario")), QString());
    EXPECT_EQ(folders[DUZizizRun::NM_DUDI_LP], QStringLiteral("scenario"));
    EXPECT_EQ(folders[DUZizizRun::NM_DUDI_TABLE], QStringLiteral("opt_tab"));
    for (const char* folder : {"opt_report", "opt_lucmatrix", "opt_result", "opt_relative", "opt_total", "scenario", "opt_tab"})
    {
        EXPECT_TRUE(QFileInfo(QDir(here).filePath(QLatin1String(folder))).isDir()) << folder;
    }
    EXPECT_EQ(DUZizizRun::folderNames(QStringLiteral("/p"), folders, QStringLiteral("plan"))[DUZizizRun::NM_DUDI_LP],
              QStringLiteral("/p/scenario/lp_plan.lp"));

    folders = DUZizizRun::resultFolders();
    EXPECT_EQ(DUZizizRun::makeResultFolders(here, folders, QString()), QDir(here).filePath(QStringLiteral("opt_lp")));
}
