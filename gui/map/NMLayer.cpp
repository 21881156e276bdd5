/*
 * Keeps the state that map layers have in common: a renderer stacked in the map's window, the
 * bounds, opacity and visibility of what is drawn, and the links between table, selection, legend
 * and listeners. The actor and the table and selection models start out null and are not created
 * here, so null is a normal state for them. Table edits and selection changes arrive through the
 * slots wired in connectTableSel() and leave as signals that carry the layer.
 */
#include "NMLayer.h"

#include <QAbstractItemModel>
#include <QSqlDatabase>
#include <QTime>

#include "vtkAbstractMapper.h"
#include "vtkActor.h"
#include "vtkDataSet.h"
#include "vtkImageProperty.h"
#include "vtkImageSlice.h"
#include "vtkProperty.h"
#include "vtkRenderWindow.h"
#include "vtkRenderer.h"

#include "NMFastTrackSelectionModel.h"
#include "NMGlobalHelper.h"
#include "NMLayerLegend.h"
#include "NMLogWidget.h"
#include "NMLogger.h"
#include "NMSqlTableModel.h"
#include "NMSqlTableView.h"
#include "NMTableView.h"

namespace
{
/*! The legend tree's icon resource of a layer kind and visibility; empty for other kinds. */
QString iconResource(NMLayer::NMLayerType type, bool visible)
{
    switch (type)
    {
    case NMLayer::NM_VECTOR_LAYER:
        return visible ? QStringLiteral(":vector_layer.png") : QStringLiteral(":vector_layer_invisible.png");
    case NMLayer::NM_IMAGE_LAYER:
        return visible ? QStringLiteral(":image_layer.png") : QStringLiteral(":image_layer_invisible.png");
    // Callers read the empty text as no picture for this kind: setVisible() and getLayerIcon()
    // then stay with mLayerIcon, and getLayerIconAsImage() gives a null image.
    default:
        return QString();
    }
}
} // namespace

NMLayer::NMLayer(vtkRenderWindow* renWin, vtkRenderer* renderer, QObject* parent)
    : QObject(parent), mLogger(new NMLogger(this)), mLegend(makeLegend())
{
    mLogger->setHtmlMode(true);
    if (NMLogWidget* log = NMGlobalHelper::getLogWidget())
    {
        connect(mLogger, SIGNAL(sendLogMsg(QString)), log, SLOT(insertHtml(QString)));
    }

    // Without a render window the object still exists, but with no renderer and empty name lists;
    // setVisible(), setLayerPos() and isInteractive() test for the null renderer.
    if (renWin == nullptr)
    {
        logError(QStringLiteral(": invalid render window specified!"));
        return;
    }
    mRenderWindow = renWin;
    // The temporary smart pointer lives until the end of the whole statement, so mRenderer takes
    // its own reference before the temporary drops the first one.
    mRenderer = renderer != nullptr ? renderer : vtkSmartPointer<vtkRenderer>::New().GetPointer();
    // The texts stand in the order of the enum values, because the getters use the enum as an
    // index: NM_LEGEND_CLRTAB is 3 and finds the fourth text.
    mLegendTypeStr = QStringList{"NM_LEGEND_SINGLESYMBOL", "NM_LEGEND_RAMP", "NM_LEGEND_INDEXED", "NM_LEGEND_CLRTAB",
                                 "NM_LEGEND_RGB"};
    mLegendClassTypeStr =
        QStringList{"NM_CLASS_UNIQUE", "NM_CLASS_EQINT", "NM_CLASS_JENKS", "NM_CLASS_MANUAL", "NM_CLASS_SDEV"};
    mColourRampStr = QStringList{"NM_RAMP_RAINBOW",  "NM_RAMP_GREY",          "NM_RAMP_RED",         "NM_RAMP_BLUE",
                                 "NM_RAMP_GREEN",    "NM_RAMP_RED2BLUE",      "NM_RAMP_BLUE2RED",    "NM_RAMP_ALTITUDE",
                                 "NM_RAMP_BLUE2RED_DIV", "NM_RAMP_GREEN2RED_DIV", "NM_RAMP_MANUAL"};
}

NMLayer::~NMLayer()
{
    if (mRenderer != nullptr)
    {
        NMLayer::removeFromMap();
    }

    if (mTableView != nullptr)
    {
        mTableView->close();
        delete mTableView;
        mTableView = nullptr;
    }

    // the selection model reads its model while it goes; the model goes before its connection,
    // which it still uses while it is destroyed
    delete mSelectionModel;
    mSelectionModel = nullptr;
    if (mTableModel != nullptr)
    {
        QString conName;
        if (auto* sqlModel = qobject_cast<NMSqlTableModel*>(mTableModel))
        {
            // This handle has to be gone before removeDatabase() is called, as Qt warns about a
            // connection still in use; hence the inner scope, from which only the name is carried
            // out.
            QSqlDatabase db = sqlModel->database();
            if (db.isValid())
            {
                conName = db.connectionName();
            }
        }
        delete mTableModel;
        mTableModel = nullptr;
        if (!conName.isEmpty())
        {
            // The false keeps Qt from opening the connection just to close it, and the temporary
            // handle ends with this statement, ahead of the removal.
            QSqlDatabase::database(conName, false).close();
            QSqlDatabase::removeDatabase(conName);
        }
    }
}

void NMLayer::logError(const QString& msg) const
{
    nmLogNow(mLogger, NMLogger::NM_LOG_ERROR, QStringLiteral("NMLayer") + msg);
}

void NMLayer::removeFromMap()
{
    if (mActor == nullptr)
    {
        return;
    }
    mActor->SetVisibility(0);
    if (mRenderer != nullptr)
    {
        mRenderer->RemoveViewProp(mActor);
        if (mRenderWindow != nullptr)
        {
            mRenderWindow->RemoveRenderer(mRenderer);
        }
    }
}

vtkRenderer* NMLayer::getRenderer() const
{
    return mRenderer;
}

vtkProp3D* NMLayer::getActor() const
{
    return mActor;
}

vtkAbstractMapper* NMLayer::getMapper() const
{
    return mMapper;
}

void NMLayer::setDataSet(vtkDataSet* dataset)
{
    if (dataset == nullptr)
    {
        logError(QStringLiteral(": dataset is NULL!"));
        return;
    }
    // The bounds are copied at this moment, so later changes to the data set's extent don't reach
    // mBBox. Setting the area back to -1 makes getArea() compute it anew.
    mDataSet = dataset;
    dataset->GetBounds(mBBox);
    mTotalArea = -1;
}

bool NMLayer::setFileName(const QString& fileName)
{
    mFileName = fileName;
    return true;
}

void NMLayer::setVisible(bool visible)
{
    if (mRenderer == nullptr || visible == mIsVisible)
    {
        return;
    }
    if (mActor != nullptr)
    {
        mActor->SetVisibility(visible ? 1 : 0);
    }
    // The flag is set before the signal, so listeners that call isVisible() get the new state. It
    // changes without an actor, too.
    mIsVisible = visible;
    const QString icon = iconResource(mLayerType, visible);
    if (!icon.isEmpty())
    {
        mLayerIcon = QIcon(icon);
    }
    emit visibilityChanged(this);
}

void NMLayer::setSelectable(bool selectable)
{
    if (selectable == mIsSelectable)
    {
        return;
    }
    mIsSelectable = selectable;
    if (!selectable && mSelectionModel != nullptr)
    {
        mSelectionModel->clearSelection();
    }
    emit selectabilityChanged(selectable);
}

void NMLayer::setIsSelected(bool sel)
{
    if (sel == mIsSelected)
    {
        return;
    }
    mIsSelected = sel;
    emit IsSelectedChanged(sel);
}

void NMLayer::applySelectionColor(const QColor& clr)
{
    mClrSelection = clr;
    updateSelectionColor();
}

void NMLayer::selectedLayerChanged(const NMLayer* layer)
{
    if (mRenderer != nullptr)
    {
        // Each layer compares the chosen layer with itself, so telling every layer of one choice
        // leaves just that one interactive; null turns interaction off.
        mRenderer->SetInteractive(layer == this ? 1 : 0);
    }
}

bool NMLayer::isInteractive() const
{
    return mRenderer != nullptr && mRenderer->GetInteractive() != 0;
}

int NMLayer::getLayerPos() const
{
    // A renderer on VTK layer 0, where a new vtkRenderer starts, gives -1, as does a missing
    // renderer.
    return mRenderer == nullptr ? -1 : mRenderer->GetLayer() - 1;
}

int NMLayer::setLayerPos(int pos)
{
    if (pos < 0 || mRenderer == nullptr)
    {
        return -1;
    }
    // Read before the move, as the old position is returned. From VTK layer 3, which is position
    // 2, setLayerPos(0) moves to VTK layer 1 and returns 2. The first placing of a new renderer
    // returns -1, the same value as a refused call.
    const int old = getLayerPos();
    mRenderer->SetLayer(pos + 1);
    return old;
}

double NMLayer::getLayerOpacity() const
{
    // Image slices and actors share vtkProp3D but keep opacity in different property classes, so
    // each needs its own cast. SafeDownCast gives null for a null actor, which ends in the opaque
    // default.
    if (auto* slice = vtkImageSlice::SafeDownCast(mActor))
    {
        return slice->GetProperty()->GetOpacity();
    }
    if (auto* actor = vtkActor::SafeDownCast(mActor))
    {
        return actor->GetProperty()->GetOpacity();
    }
    return 1;
}

void NMLayer::setLayerOpacity(const double& opacity)
{
    if (opacity < 0 || opacity > 1)
    {
        return;
    }
    if (auto* slice = vtkImageSlice::SafeDownCast(mActor))
    {
        slice->GetProperty()->SetOpacity(opacity);
    }
    else if (auto* actor = vtkActor::SafeDownCast(mActor))
    {
        actor->GetProperty()->SetOpacity(opacity);
    }
}

void NMLayer::getBBox(double* bbox) const
{
    if (bbox != nullptr)
    {
        std::copy(mBBox, mBBox + 6, bbox);
    }
}

void NMLayer::setBBox(double* bbox)
{
    if (bbox == nullptr)
    {
        return;
    }
    // Equal bounds pass, so a flat image with z from 0 to 0 is accepted; VTK's marker for empty
    // bounds, 1 to -1, is refused and the old box stays.
    if (bbox[0] > bbox[1] || bbox[2] > bbox[3] || bbox[4] > bbox[5])
    {
        logError(QStringLiteral(": invalid bounding box!"));
        return;
    }
    std::copy(bbox, bbox + 6, mBBox);
}

double NMLayer::getArea()
{
    if (mTotalArea == -1 && mDataSet != nullptr)
    {
        // Only x and y count: bounds 0, 10, 0, 5, 0, 0 give 50. The -1 stands for both "not yet
        // computed" and "no data set".
        mTotalArea = (mBBox[1] - mBBox[0]) * (mBBox[3] - mBBox[2]);
    }
    return mTotalArea;
}

QIcon NMLayer::getLayerIcon() const
{
    const QString icon = iconResource(mLayerType, mIsVisible);
    return icon.isEmpty() ? mLayerIcon : QIcon(icon);
}

QImage NMLayer::getLayerIconAsImage() const
{
    const QString icon = iconResource(mLayerType, mIsVisible);
    return icon.isEmpty() ? QImage() : QImage(icon);
}

QAbstractItemModel* NMLayer::getTable()
{
    // The table is built on first request. The base updateAttributeTable() builds none, so callers
    // must expect null.
    if (mTableModel == nullptr)
    {
        updateAttributeTable();
    }
    return mTableModel;
}

long long NMLayer::getNumTableRecords()
{
    // Unlike getTable(), this doesn't build the table, so 0 can also mean that it was not
    // requested yet.
    return mTableModel == nullptr ? 0 : mTableModel->rowCount();
}

void NMLayer::showAttributeTable()
{
    auto present = [](QWidget* window, auto* view) {
        window->show();
        view->update();
        window->raise();
    };
    if (mTableView == nullptr && mSqlTableView == nullptr)
    {
        createTableView();
    }
    if (mTableView != nullptr)
    {
        present(mTableView, mTableView);
    }
    if (mSqlTableView != nullptr)
    {
        present(mSqlTableView, mSqlTableView);
    }
}

NMSqlTableView* NMLayer::getSqlTableView()
{
    if (!isImageLayer())
    {
        return nullptr;
    }
    // createTableView() runs on every call, even when a window exists, so an override has to cope
    // with being called again.
    createTableView();
    return mSqlTableView;
}

NMTableView* NMLayer::getTableView()
{
    if (!isVectorLayer())
    {
        return nullptr;
    }
    createTableView();
    return mTableView;
}

QItemSelection NMLayer::getSelection() const
{
    return mSelectionModel == nullptr ? QItemSelection() : mSelectionModel->selection();
}

void NMLayer::setSelection(const QItemSelection& sel)
{
    if (mSelectionModel != nullptr)
    {
        mSelectionModel->setSelection(sel, false);
    }
}

// Call this once both models are set, since a null one is skipped. The connections are looked up
// by text at run time, so a mismatched signature shows up only as a warning then. A second call
// without disconnectTableSel() in between makes each slot run twice per signal.
void NMLayer::connectTableSel()
{
    if (mTableModel != nullptr)
    {
        connect(mTableModel, SIGNAL(dataChanged(QModelIndex,QModelIndex)), this,
                SLOT(tableDataChanged(QModelIndex,QModelIndex)));
        connect(mTableModel, SIGNAL(columnsInserted(QModelIndex,int,int)), this,
                SLOT(tableColumnsInserted(QModelIndex,int,int)));
        connect(mTableModel, SIGNAL(columnsRemoved(QModelIndex,int,int)), this,
                SLOT(tableColumnsRemoved(QModelIndex,int,int)));
    }
    if (mSelectionModel != nullptr)
    {
        connect(mSelectionModel, SIGNAL(selectionChanged(QItemSelection,QItemSelection)), this,
                SLOT(selectionChanged(QItemSelection,QItemSelection)));
    }
}

// Has to name the same signals and slots as connectTableSel(), and to run while the pointers still
// refer to the models that were connected.
void NMLayer::disconnectTableSel()
{
    if (mTableModel != nullptr)
    {
        disconnect(mTableModel, SIGNAL(dataChanged(QModelIndex,QModelIndex)), this,
                   SLOT(tableDataChanged(QModelIndex,QModelIndex)));
        disconnect(mTableModel, SIGNAL(columnsInserted(QModelIndex,int,int)), this,
                   SLOT(tableColumnsInserted(QModelIndex,int,int)));
        disconnect(mTableModel, SIGNAL(columnsRemoved(QModelIndex,int,int)), this,
                   SLOT(tableColumnsRemoved(QModelIndex,int,int)));
    }
    if (mSelectionModel != nullptr)
    {
        disconnect(mSelectionModel, SIGNAL(selectionChanged(QItemSelection,QItemSelection)), this,
                   SLOT(selectionChanged(QItemSelection,QItemSelection)));
    }
}

void NMLayer::selectionChanged(const QItemSelection& /*newSel*/, const QItemSelection& /*oldSel*/)
{
    emit layerSelectionChanged(this);
}

void NMLayer::tableDataChanged(const QModelIndex& /*tl*/, const QModelIndex& /*br*/)
{
    mLegend->forgetRecordNames();
    mHasChanged = true;
    emit dataSetChanged(this);
}

void NMLayer::tableColumnsInserted(const QModelIndex& /*parent*/, int /*startsection*/, int /*endsection*/)
{
    mHasChanged = true;
    emit dataSetChanged(this);
}

void NMLayer::tableColumnsRemoved(const QModelIndex& /*parent*/, int /*startsection*/, int /*endsection*/)
{
    mHasChanged = true;
    emit dataSetChanged(this);
}

void NMLayer::writeDataSet()
{
    // The base stores nothing; it just ends the changed state that the table slots set.
    mHasChanged = false;
}

void NMLayer::selectCell(long long cellID, NMLayer::NMLayerSelectionType seltype)
{
    if (mSelectionModel == nullptr)
    {
        return;
    }
    switch (seltype)
    {
    case NM_SEL_NEW:
        // Clearing first means that the toggle meets an unselected row and so selects it.
        mSelectionModel->clearSelection();
        mSelectionModel->toggleRow(static_cast<int>(cellID), 0, QModelIndex());
        break;
    case NM_SEL_ADD:
    case NM_SEL_REMOVE:
        mSelectionModel->toggleRow(static_cast<int>(cellID), 0, QModelIndex());
        break;
    case NM_SEL_CLEAR:
        mSelectionModel->clearSelection();
        break;
    default:
        return;
    }
    emit legendChanged(this);
    // Sent although the layer's visibility is as before, so a listener can't take this signal as
    // proof of a switch.
    emit visibilityChanged(this);
}

void NMLayer::updateLayerSelection(QList<long long> /*lstCellId*/, QList<long long> /*lstNMId*/,
                                   NMLayer::NMLayerSelectionType /*seltype*/)
{
}

void NMLayer::forwardLastClickedRowSignal(long long cellID)
{
    emit notifyLastClickedRow(this, cellID);
}

void NMLayer::updateLegend()
{
    emit legendChanged(this);
}

QString NMLayer::getColumnName(int col) const
{
    return nmlegend::columnName(mTableModel, col);
}

int NMLayer::getColumnIndex(const QString& name) const
{
    return nmlegend::columnIndex(mTableModel, name);
}

QVariant::Type NMLayer::getColumnType(int col) const
{
    return nmlegend::columnType(mTableModel, col);
}

QStringList NMLayer::getNumericColumns(bool onlyints) const
{
    QStringList names;
    const int ncols = mTableModel == nullptr ? 0 : mTableModel->columnCount();
    for (int col = 0; col < ncols; ++col)
    {
        const QVariant::Type type = getColumnType(col);
        // Numeric means any type but String here. Of an Int, a Double and a String column,
        // onlyints lists the first; without it the first two are listed.
        if (type != QVariant::String && !(onlyints && type == QVariant::Double))
        {
            names << getColumnName(col);
        }
    }
    return names;
}

QStringList NMLayer::getStringColumns() const
{
    QStringList names;
    const int ncols = mTableModel == nullptr ? 0 : mTableModel->columnCount();
    for (int col = 0; col < ncols; ++col)
    {
        if (getColumnType(col) == QVariant::String)
        {
            names << getColumnName(col);
        }
    }
    return names;
}

void NMLayer::setLegendType(NMLegendType type)
{
    // Like the three setters below, this stores the choice and sends nmChanged(), without mapping
    // the legend itself.
    mLegendType = type;
    emit nmChanged();
}

void NMLayer::setLegendClassType(NMLegendClassType type)
{
    mLegendClassType = type;
    emit nmChanged();
}

void NMLayer::setColourRamp(NMColourRamp ramp)
{
    mColourRamp = ramp;
    emit nmChanged();
}

void NMLayer::setLegendDescrField(const QString& field)
{
    mLegendDescrField = field;
    emit nmChanged();
}
