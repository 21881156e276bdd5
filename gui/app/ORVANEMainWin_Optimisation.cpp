// The optimisation run from the Analysis menu: one scenario of a settings file solved on the
// attribute table of the map layer it names, with its report, programme and result tables
// written into the result folders and the performance change and change matrix shown.
#include <iostream>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QVector>

#include <vtkCellData.h>
#include <vtkDataSet.h>
#include <vtkNew.h>
#include <vtkQtTableModelAdapter.h>
#include <vtkSmartPointer.h>
#include <vtkTable.h>
#include <vtkUnsignedCharArray.h>

#include "DUZiziz.h"
#include "HLpHelper.h"
#include "ModelComponentList.h"
#include "NMFastTrackSelectionModel.h"
#include "NMGlobalHelper.h"
#include "NMLayer.h"
#include "NMLayerModel.h"
#include "NMTableView.h"
#include "NMvtkDelimitedTextWriter.h"
#include "ORVANEMainWin.h"
#include "nmFileSystemName.h"

namespace
{
enum ResultFolder
{
    RES_REPORT = 0,
    RES_LUCMATRIX,
    RES_RESULT,
    RES_RELATIVE,
    RES_TOTAL,
    RES_LP,
    RES_TAB,
    RES_COUNT
};

/*! The feature table as the user gets it: without the rows of polygon holes and without the
 *  vector layers' internal columns. */
vtkSmartPointer<vtkTable> userTable(vtkTable* table)
{
    auto result = vtkSmartPointer<vtkTable>::New();
    auto* holes = vtkUnsignedCharArray::SafeDownCast(table->GetColumnByName("nm_hole"));
    if (holes == nullptr)
    {
        result->DeepCopy(table);
    }
    else
    {
        QVector<vtkIdType> kept;
        for (vtkIdType row = 0; row < table->GetNumberOfRows(); ++row)
        {
            if (holes->GetValue(row) == 0)
            {
                kept << row;
            }
        }
        for (vtkIdType col = 0; col < table->GetNumberOfColumns(); ++col)
        {
            vtkAbstractArray* source = table->GetColumn(col);
            vtkSmartPointer<vtkAbstractArray> column = vtk::TakeSmartPointer(source->NewInstance());
            column->SetName(source->GetName());
            column->SetNumberOfComponents(source->GetNumberOfComponents());
            column->SetNumberOfTuples(kept.size());
            for (int i = 0; i < kept.size(); ++i)
            {
                column->SetTuple(i, kept.at(i), source);
            }
            result->AddColumn(column);
        }
    }
    for (const char* internal : {"nm_id", "nm_hole", "nm_sel"})
    {
        result->RemoveColumnByName(internal);
    }
    return result;
}
} // namespace

void ORVANEMainWin::doDUDI()
{
    // the file dialog does not expand "~"
    const QString fileName =
        NMGlobalHelper::getOpenFileName(this, tr("Open Optimisation Settings"), QDir::homePath(),
                                        tr("ORVANE Optimisation Settings (*.ovs)"));
    if (fileName.isEmpty())
    {
        logMsg(NMLogger::NM_LOG_INFO, QStringLiteral("Please specifiy file to run an optimisation scenario!"));
        return;
    }
    const QFileInfo settingsInfo(fileName);
    if (!settingsInfo.isFile() || !settingsInfo.isReadable())
    {
        logMsg(NMLogger::NM_LOG_ERROR,
               QStringLiteral("ORVANEMainWin: Could not read file '") + fileName + QStringLiteral("'!"));
        return;
    }

    // the result folders sit beside the result root, in its parent folder
    const QString baseName = settingsInfo.baseName();
    const QString settingsDir = settingsInfo.absolutePath();
    QString resultRoot = qEnvironmentVariable("DUDI_RESULT_PATH");
    if (resultRoot.isEmpty())
    {
        resultRoot = settingsDir;
    }
    const QString parentPath = QFileInfo(QDir::cleanPath(resultRoot)).absolutePath();
    QStringList folders = {QStringLiteral("opt_report"), QStringLiteral("opt_lucmatrix"),
                           QStringLiteral("opt_result"), QStringLiteral("opt_relative"),
                           QStringLiteral("opt_total"),  QStringLiteral("opt_lp"),
                           QStringLiteral("opt_tab")};
    const QDir parentDir(parentPath);
    for (QString& folder : folders)
    {
        if (!parentDir.mkpath(folder))
        {
            // the fallback folder is made as well, or its files could not be written either
            folder = QDir(settingsDir).dirName();
            parentDir.mkpath(folder);
        }
    }
    const QString patterns[RES_COUNT] = {tr("%1/%2/report_%3.txt"), QStringLiteral("%1/%2/chg_%3.csv"),
                                         QStringLiteral("%1/%2/res_%3.csv"), QStringLiteral("%1/%2/rel_%3.csv"),
                                         QStringLiteral("%1/%2/tot_%3.csv"), tr("%1/%2/lp_%3.lp"),
                                         QStringLiteral("%1/%2/tab_%3.csv")};
    auto resultFile = [&](ResultFolder idx) { return patterns[idx].arg(parentPath, folders.at(idx), baseName); };

    auto* engine = new DUZiziz(this);
    engine->setLogger(mLogger);
    engine->loadSettings(fileName);

    const QString layerName = engine->getLayerName();
    NMLayer* layer = mLayerList != nullptr ? mLayerList->getLayerModel()->getItemLayer(layerName) : nullptr;
    if (layer == nullptr)
    {
        logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("Could not find layer '%1'!").arg(layerName));
        delete engine;
        return;
    }

    // an image layer's table model sits on a read-only connection of its own, which the
    // engine writes already while configuring
    QSqlTableModel* sqlModel = nullptr;
    if (layer->getLayerType() == NMLayer::NM_IMAGE_LAYER)
    {
        sqlModel = qobject_cast<QSqlTableModel*>(layer->getTable());
        if (sqlModel != nullptr)
        {
            engine->setDataSet(sqlModel);
        }
    }
    else
    {
        engine->setDataSet(layer->getDataSet());
    }
    // the desktop run waits for no time-out and takes the first feasible solution
    engine->setTimeOut(0);
    engine->setBreakAtFirst(true);
    QElapsedTimer timer;
    timer.start();

    const QString reportName = resultFile(RES_REPORT);
    if (sqlModel != nullptr && !switchModelConnection(sqlModel, true))
    {
        logMsg(NMLogger::NM_LOG_ERROR,
               QStringLiteral("Could not open the table of layer '%1' for writing!").arg(layerName));
        switchModelConnection(sqlModel, false);
        delete engine;
        return;
    }
    auto hasColumn = [&](const QString& name) {
        if (sqlModel != nullptr)
        {
            return sqlModel->database().record(sqlModel->tableName()).indexOf(name) >= 0;
        }
        vtkDataSet* ds = layer->getDataSet();
        return ds != nullptr && ds->GetCellData()->GetAbstractArray(name.toUtf8().constData()) != nullptr;
    };
    bool configured = engine->configureProblem() != 0;
    // the engine goes on without the baseline when it could not compute it
    for (const QString& criterion : engine->getCriteriaNames())
    {
        configured = configured && hasColumn(criterion + QStringLiteral("_CUR"));
    }
    if (!configured)
    {
        logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("We encountered trouble configuring the problem!"));
        if (sqlModel != nullptr)
        {
            switchModelConnection(sqlModel, false);
        }
        delete engine;
        return;
    }

    engine->getLp()->WriteLp(nmFileSystemName(resultFile(RES_LP)));
    engine->solveProblem();

    const qint64 msec = timer.elapsed();
    const QString took =
        QStringLiteral("%1:%2").arg(msec / 60000).arg(static_cast<double>(msec % 60000) / 1000.0, 0, 'g', 3);
    std::cout << "Optimisation took (min:sec): " << took.toStdString() << std::endl << std::endl;
    logMsg(NMLogger::NM_LOG_INFO, QStringLiteral("Optimisation took (min:sec): %1").arg(took));

    engine->writeReport(reportName);

    openTablesReadWrite();
    const bool mapped = engine->mapLp() != 0;
    openTablesReadOnly();
    if (sqlModel != nullptr && !switchModelConnection(sqlModel, false))
    {
        logMsg(NMLogger::NM_LOG_ERROR,
               QStringLiteral("Could not open the table of layer '%1' read-only again!").arg(layerName));
    }
    layer->tableDataChanged(QModelIndex(), QModelIndex());
    if (!mapped)
    {
        delete engine;
        return;
    }

    vtkSmartPointer<vtkTable> changeMatrix;
    vtkSmartPointer<vtkTable> summary = engine->sumResults(changeMatrix);

    vtkNew<NMvtkDelimitedTextWriter> writer;
    writer->SetFieldDelimiter(",");
    auto write = [&](vtkTable* table, ResultFolder idx) {
        const QByteArray file = resultFile(idx).toUtf8();
        writer->SetInputData(table);
        writer->SetFileName(file.constData());
        writer->Update();
        if (writer->GetErrorCode() != 0)
        {
            logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("Failed writing file '%1'!").arg(resultFile(idx)));
        }
    };
    auto show = [&](vtkTable* table, const QString& title) {
        // the window owns its adapter and selection model and goes when it is closed
        auto* adapter = new vtkQtTableModelAdapter(table);
        auto* view = new NMTableView(adapter, nullptr);
        adapter->setParent(view);
        view->setSelectionModel(new NMFastTrackSelectionModel(adapter, view));
        view->setAttribute(Qt::WA_DeleteOnClose);
        view->setWindowTitle(title);
        view->show();
    };

    vtkSmartPointer<vtkTable> table = engine->getDataSetAsTable();
    if (table != nullptr)
    {
        write(userTable(table), RES_TAB);
    }

    if (summary != nullptr)
    {
        write(summary, RES_RESULT);
        const vtkIdType ncols = summary->GetNumberOfColumns();
        const vtkIdType groups = (ncols - 1) / 4;
        vtkNew<vtkTable> total;
        total->AddColumn(summary->GetColumn(0));
        for (vtkIdType k = 0; ncols > 4 && k < groups; ++k)
        {
            total->AddColumn(summary->GetColumn(4 * k + 2));
        }
        write(total, RES_TOTAL);

        // the relative change of every group stays
        for (vtkIdType k = 0; ncols > 4 && k < groups; ++k)
        {
            for (int i = 0; i < 3; ++i)
            {
                summary->RemoveColumn(k + 1);
            }
        }
        write(summary, RES_RELATIVE);
        show(summary, tr("Performance Change!"));
    }
    if (changeMatrix != nullptr)
    {
        show(changeMatrix, tr("Change Matrix!"));
        write(changeMatrix, RES_LUCMATRIX);
    }
    delete engine;

    // the map shows the optimised land use
    layer->setLegendType(NMLayer::NM_LEGEND_INDEXED);
    layer->setLegendClassType(NMLayer::NM_CLASS_UNIQUE);
    layer->setLegendValueField(QStringLiteral("OPT_STR"));
    layer->setLegendDescrField(QStringLiteral("OPT_STR"));
    layer->updateMapping();
}
