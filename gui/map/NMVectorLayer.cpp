#include "NMVectorLayer.h"

#include <QFileInfo>
#include <QTime>

#include "vtkActor.h"
#include "vtkCellArray.h"
#include "vtkCellData.h"
#include "vtkDataSetAttributes.h"
#include "vtkExtractCells.h"
#include "vtkGeometryFilter.h"
#include "vtkIdList.h"
#include "vtkLongArray.h"
#include "vtkLookupTable.h"
#include "vtkPolyData.h"
#include "vtkPolyDataMapper.h"
#include "vtkPolyDataWriter.h"
#include "vtkProperty.h"
#include "vtkRenderer.h"
#include "vtkTable.h"
#include "vtkUnsignedCharArray.h"
#include "vtkXMLPolyDataWriter.h"

#include "NMFastTrackSelectionModel.h"
#include "NMLogger.h"
#include "NMTableView.h"
#include "NMVtkOpenGLPolyDataMapper2.h"
#include "nmFeatureColumns.h"
#include "vtkQtEditableTableModelAdapter.h"

namespace
{
void setEntry(vtkLookupTable* lut, vtkIdType idx, const QColor& clr)
{
    lut->SetTableValue(idx, clr.redF(), clr.greenF(), clr.blueF(), clr.alphaF());
}
} // namespace

NMVectorLayer::NMVectorLayer(vtkRenderWindow* renWin, vtkRenderer* renderer, QObject* parent)
    : NMLayer(renWin, renderer, parent)
{
    mLayerType = NM_VECTOR_LAYER;
    mLayerIcon = QIcon(QStringLiteral(":vector_layer.png"));
}

NMVectorLayer::~NMVectorLayer()
{
    if (mRenderer != nullptr)
    {
        NMVectorLayer::removeFromMap();
    }
}

vtkDataSet* NMVectorLayer::getDataSet()
{
    return mDataSet;
}

vtkPolyData* NMVectorLayer::getContour() const
{
    return mContour;
}

vtkPolyDataMapper* NMVectorLayer::getContourMapper() const
{
    return mContourMapper;
}

vtkActor* NMVectorLayer::getContourActor() const
{
    return mContourActor;
}

vtkPolyData* NMVectorLayer::getCellSelection() const
{
    return mCellSelection;
}

vtkPolyDataMapper* NMVectorLayer::getSelectionMapper() const
{
    return mSelectionMapper;
}

vtkActor* NMVectorLayer::getSelectionActor() const
{
    return vtkActor::SafeDownCast(mSelectionActor);
}

long long NMVectorLayer::getNumberOfFeatures() const
{
    return mDataSet == nullptr ? 0 : static_cast<long long>(mDataSet->GetNumberOfCells());
}

void NMVectorLayer::setDataSet(vtkDataSet* dataset)
{
    auto* pd = vtkPolyData::SafeDownCast(dataset);
    if (pd == nullptr)
    {
        return;
    }
    emit layerProcessingStart();

    mDataSet = pd;
    if (pd->GetNumberOfVerts() > 0)
    {
        mFeatureType = NM_POINT_FEAT;
    }
    else if (pd->GetNumberOfLines() > 0)
    {
        mFeatureType = NM_POLYLINE_FEAT;
    }
    else if (pd->GetNumberOfPolys() > 0)
    {
        mFeatureType = NM_POLYGON_FEAT;
    }
    pd->GetBounds(mBBox);
    mTotalArea = -1;

    auto mapper = vtkSmartPointer<NMVtkOpenGLPolyDataMapper2>::New();
    mapper->SetInputData(pd);
    auto actor = vtkSmartPointer<vtkActor>::New();
    actor->SetMapper(mapper);
    actor->SetVisibility(0);
    if (mRenderer != nullptr)
    {
        mRenderer->AddActor(actor);
    }
    mMapper = mapper;
    mActor = actor;

    if (mFeatureType == NM_POLYGON_FEAT)
    {
        // every ring becomes a polyline through the ring's own points
        auto contour = vtkSmartPointer<vtkPolyData>::New();
        contour->SetPoints(pd->GetPoints());
        contour->SetLines(pd->GetPolys());
        setContour(contour);
    }

    initiateLegend();
    emit layerProcessingEnd();
}

void NMVectorLayer::setContour(vtkPolyData* contour)
{
    if (contour == nullptr)
    {
        return;
    }
    mContour = contour;
    const vtkIdType ncells = contour->GetNumberOfCells();

    // cell i is drawn with lookup-table entry i, so outlines can be coloured one by one
    auto ids = vtkSmartPointer<vtkLongArray>::New();
    ids->SetNumberOfTuples(ncells);
    for (vtkIdType i = 0; i < ncells; ++i)
    {
        ids->SetValue(i, static_cast<long>(i));
    }
    contour->GetCellData()->SetScalars(ids);

    auto lut = vtkSmartPointer<vtkLookupTable>::New();
    lut->SetNumberOfTableValues(std::max<vtkIdType>(ncells, 1));
    for (vtkIdType i = 0; i < ncells; ++i)
    {
        setEntry(lut, i, mContourColour);
    }
    lut->SetTableRange(0, std::max<vtkIdType>(ncells - 1, 0));

    auto mapper = vtkSmartPointer<vtkPolyDataMapper>::New();
    mapper->SetInputData(contour);
    mapper->SetLookupTable(lut);
    mapper->SetUseLookupTableScalarRange(1);
    mContourMapper = mapper;

    mContourActor = vtkSmartPointer<vtkActor>::New();
    mContourActor->SetMapper(mapper);
    mContourActor->SetVisibility(1);
    mContourActor->GetProperty()->SetLineWidth(1.0);
    if (mRenderer != nullptr)
    {
        mRenderer->AddActor(mContourActor);
    }
}

void NMVectorLayer::setContourColour(QColor clr)
{
    if (mFeatureType != NM_POLYGON_FEAT || mContourActor == nullptr)
    {
        return;
    }
    if (clr.isValid())
    {
        mContourColour = clr;
    }
    auto* lut = vtkLookupTable::SafeDownCast(mContourMapper->GetLookupTable());
    for (vtkIdType i = 0; lut != nullptr && i < lut->GetNumberOfTableValues(); ++i)
    {
        setEntry(lut, i, mContourColour);
    }
    mContourMapper->Update();
}

void NMVectorLayer::setVisible(bool visible)
{
    if (mDataSet == nullptr || visible == mIsVisible || mActor == nullptr)
    {
        return;
    }
    if (mContourActor != nullptr)
    {
        mContourActor->SetVisibility(visible ? 1 : 0);
    }
    if (!mContourOnly)
    {
        mActor->SetVisibility(visible ? 1 : 0);
    }
    mIsVisible = visible;
    emit visibilityChanged(this);
}

void NMVectorLayer::setContoursVisible(bool vis)
{
    if (mContourActor != nullptr)
    {
        mContourActor->SetVisibility(vis && mIsVisible ? 1 : 0);
    }
}

void NMVectorLayer::setFeaturesVisible(bool vis)
{
    if (mActor != nullptr)
    {
        mActor->SetVisibility(vis && mIsVisible ? 1 : 0);
    }
    mContourOnly = !vis;
}

int NMVectorLayer::updateAttributeTable()
{
    if (mTableModel != nullptr)
    {
        return 1;
    }
    vtkCellData* cd = mDataSet == nullptr ? nullptr : mDataSet->GetCellData();
    if (cd == nullptr || cd->GetNumberOfArrays() == 0)
    {
        return 0;
    }
    disconnectTableSel();

    // the table shares the cell data's arrays
    mAttributeTable = vtkSmartPointer<vtkTable>::New();
    mAttributeTable->SetRowData(cd);
    auto* model = new vtkQtEditableTableModelAdapter(mAttributeTable, nullptr);
    model->SetKeyColumnName(nmIdColumn);
    if (mSelectionModel == nullptr)
    {
        mSelectionModel = new NMFastTrackSelectionModel(model, this);
    }
    mTableModel = model;
    connectTableSel();
    emit legendChanged(this);
    return 1;
}

void NMVectorLayer::createTableView()
{
    if (mTableView != nullptr || updateAttributeTable() == 0)
    {
        return;
    }
    mTableView = new NMTableView(mTableModel, nullptr);
    mTableView->setSelectionModel(mSelectionModel);

    if (mFeatureType == NM_POLYGON_FEAT)
    {
        auto* holes = vtkUnsignedCharArray::SafeDownCast(mAttributeTable->GetColumnByName(nmHoleColumn));
        if (holes != nullptr)
        {
            QList<int> hidden;
            for (vtkIdType row = 0; row < holes->GetNumberOfTuples(); ++row)
            {
                if (holes->GetValue(row) != 0)
                {
                    hidden << static_cast<int>(row);
                }
            }
            mTableView->hideSource(hidden);
            mTableView->hideAttribute(QLatin1String(nmHoleColumn));
        }
    }
    mTableView->hideAttribute(QLatin1String(nmSelColumn));
    mTableView->setWindowTitle(tr("Attributes of ") + objectName());

    connect(this, &NMLayer::selectabilityChanged, mTableView, &NMTableView::setSelectable);
    connect(mTableView, &NMTableView::notifyLastClickedRow, this, &NMLayer::forwardLastClickedRowSignal);
}

QList<long long> NMVectorLayer::selectedRows(const QItemSelection& sel)
{
    QList<long long> rows;
    for (const QItemSelectionRange& range : sel)
    {
        for (int row = range.top(); row <= range.bottom(); ++row)
        {
            rows << row;
        }
    }
    return rows;
}

void NMVectorLayer::selectionChanged(const QItemSelection& newSel, const QItemSelection& oldSel)
{
    const QList<long long> rows = selectedRows(newSel);
    const vtkIdType n = rows.size();

    mSelectionMapper = vtkSmartPointer<vtkPolyDataMapper>::New();
    auto lut = vtkSmartPointer<vtkLookupTable>::New();
    auto ids = vtkSmartPointer<vtkIdList>::New();
    auto scalars = vtkSmartPointer<vtkLongArray>::New();
    ids->SetNumberOfIds(n);
    scalars->SetNumberOfTuples(n);
    lut->SetNumberOfTableValues(std::max<vtkIdType>(n, 1));
    for (vtkIdType k = 0; k < n; ++k)
    {
        ids->SetId(k, rows.at(static_cast<int>(k)));
        scalars->SetValue(k, static_cast<long>(k));
        setEntry(lut, k, mClrSelection);
    }
    lut->SetTableRange(0, std::max<vtkIdType>(n - 1, 0));

    if (mCellSelection != nullptr && mSelectionActor != nullptr && mRenderer != nullptr)
    {
        mRenderer->RemoveActor(mSelectionActor);
    }

    mCellSelection = vtkSmartPointer<vtkPolyData>::New();
    if (mDataSet != nullptr)
    {
        auto extract = vtkSmartPointer<vtkExtractCells>::New();
        extract->SetInputData(mDataSet);
        extract->SetCellList(ids);
        auto geometry = vtkSmartPointer<vtkGeometryFilter>::New();
        geometry->SetInputConnection(extract->GetOutputPort());
        geometry->Update();
        vtkPolyData* selected = geometry->GetOutput();
        mCellSelection->SetPoints(selected->GetPoints());
        mCellSelection->SetLines(selected->GetPolys());
    }
    mCellSelection->GetCellData()->SetScalars(scalars);
    mSelectionMapper->SetInputData(mCellSelection);
    mSelectionMapper->SetLookupTable(lut);
    mSelectionMapper->SetUseLookupTableScalarRange(1);

    auto selectionActor = vtkSmartPointer<vtkActor>::New();
    selectionActor->SetMapper(mSelectionMapper);
    mSelectionActor = selectionActor;
    if (mRenderer != nullptr)
    {
        mRenderer->AddActor(mSelectionActor);
    }

    NMLayer::selectionChanged(newSel, oldSel);
    emit visibilityChanged(this);
    emit legendChanged(this);
}

void NMVectorLayer::updateSelectionColor()
{
    if (mSelectionMapper == nullptr || mSelectionModel == nullptr)
    {
        return;
    }
    auto* lut = vtkLookupTable::SafeDownCast(mSelectionMapper->GetLookupTable());
    const vtkIdType n = selectedRows(mSelectionModel->selection()).size();
    for (vtkIdType k = 0; lut != nullptr && k < n && k < lut->GetNumberOfTableValues(); ++k)
    {
        setEntry(lut, k, mClrSelection);
    }
    mSelectionMapper->Update();
}

void NMVectorLayer::writeDataSet()
{
    auto* pd = vtkPolyData::SafeDownCast(mDataSet);
    if (!QFileInfo(mFileName).isWritable() || pd == nullptr)
    {
        nmLogNow(mLogger, NMLogger::NM_LOG_ERROR,
                 QStringLiteral("NMVectorLayer: can't write to '%1' - check permissions!\n").arg(mFileName));
        return;
    }

    if (!writePolyData(pd, mFileName))
    {
        nmLogNow(mLogger, NMLogger::NM_LOG_ERROR,
                 QStringLiteral("NMVectorLayer: failed writing '%1'!\n").arg(mFileName));
        return;
    }
    mHasChanged = false;
}

bool NMVectorLayer::writePolyData(vtkPolyData* pd, const QString& fileName)
{
    // the file is read back by the reader its suffix selects
    const QByteArray name = fileName.toLocal8Bit();
    if (fileName.endsWith(QStringLiteral(".vtp"), Qt::CaseInsensitive))
    {
        auto writer = vtkSmartPointer<vtkXMLPolyDataWriter>::New();
        writer->SetFileName(name.constData());
        writer->SetInputData(pd);
        return writer->Write() != 0;
    }
    auto writer = vtkSmartPointer<vtkPolyDataWriter>::New();
    writer->SetFileName(name.constData());
    writer->SetInputData(pd);
    writer->SetFileType(VTK_ASCII);
    return writer->Write() != 0;
}

void NMVectorLayer::removeFromMap()
{
    if (mContourActor != nullptr && mRenderer != nullptr)
    {
        mRenderer->RemoveActor(mContourActor);
    }
}
