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

#include <vtkCellData.h>
#include <vtkDataSet.h>
#include <vtkQtTableModelAdapter.h>
#include <vtkTable.h>

#include "DUZiziz.h"
#include "DUZizizRun.h"
#include "ModelComponentList.h"
#include "NMFastTrackSelectionModel.h"
#include "NMGlobalHelper.h"
#include "NMLayer.h"
#include "NMLayerModel.h"
#include "NMTableView.h"
#include "ORVANEMainWin.h"
#include "nmRunDuration.h"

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
    DUZizizRun::ResultFolders folders = DUZizizRun::resultFolders();
    DUZizizRun::makeResultFolders(parentPath, folders, QDir(settingsDir).dirName());
    DUZizizRun::OutputNames names = DUZizizRun::folderNames(parentPath, folders, baseName);
    // specified translatable texts: the report's and the programme's file names
    names[DUZizizRun::NM_DUDI_REPORT] =
        tr("%1/%2/report_%3.txt").arg(parentPath, folders[DUZizizRun::NM_DUDI_REPORT], baseName);
    names[DUZizizRun::NM_DUDI_LP] = tr("%1/%2/lp_%3.lp").arg(parentPath, folders[DUZizizRun::NM_DUDI_LP], baseName);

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

    DUZizizRun run(*engine, names, nullptr, mLogger);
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
    bool configured = run.configure();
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

    run.solve();

    const QString took = nmRunDuration(timer.elapsed());
    // specified output: kept on standard output
    std::cout << "Optimisation took (min:sec): " << took.toStdString() << std::endl << std::endl;
    logMsg(NMLogger::NM_LOG_INFO, QStringLiteral("Optimisation took (min:sec): %1").arg(took));

    run.writeReport();

    openTablesReadWrite();
    const bool mapped = run.map();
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

    run.writeResultTables(DUZizizRun::NM_DUDI_FEATURES);
    const auto show = [](vtkTable* table, const QString& title) {
        // the window owns its adapter and selection model and goes when it is closed
        auto* adapter = new vtkQtTableModelAdapter(table);
        auto* view = new NMTableView(adapter, nullptr);
        adapter->setParent(view);
        view->setSelectionModel(new NMFastTrackSelectionModel(adapter, view));
        view->setAttribute(Qt::WA_DeleteOnClose);
        view->setWindowTitle(title);
        view->show();
    };
    if (run.relativeTable() != nullptr)
    {
        show(run.relativeTable(), tr("Performance Change!"));
    }
    if (run.changeMatrix() != nullptr)
    {
        show(run.changeMatrix(), tr("Change Matrix!"));
    }
    delete engine;

    // the map shows the optimised land use
    layer->setLegendType(NMLayer::NM_LEGEND_INDEXED);
    layer->setLegendClassType(NMLayer::NM_CLASS_UNIQUE);
    layer->setLegendValueField(QStringLiteral("OPT_STR"));
    layer->setLegendDescrField(QStringLiteral("OPT_STR"));
    layer->updateMapping();
}
