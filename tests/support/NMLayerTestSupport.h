#ifndef NMLAYERTESTSUPPORT_H
#define NMLAYERTESTSUPPORT_H

#include <QSqlDriver>
#include <QSqlQuery>
#include <QStandardItemModel>

#include <utility>

#include "vtkActor.h"
#include "vtkCellArray.h"
#include "vtkCellData.h"
#include "vtkDoubleArray.h"
#include "vtkIntArray.h"
#include "vtkLongLongArray.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"
#include "vtkPolyDataMapper.h"
#include "vtkRenderer.h"
#include "vtkStringArray.h"
#include "vtkUnsignedCharArray.h"

#include "NMFastTrackSelectionModel.h"
#include "NMLayer.h"
#include "NMSqlTableModel.h"
#include "NMSqlTableView.h"

/** One attribute column: its name and one value per feature; the values' type is the column's. */
using NMTestColumn = std::pair<QString, QVariantList>;

/** A column of 64-bit integers. */
inline QVariantList longs(std::initializer_list<qlonglong> values)
{
    QVariantList list;
    for (qlonglong v : values)
    {
        list << QVariant(v);
    }
    return list;
}

/** A column of texts. */
inline QVariantList texts(const QStringList& values)
{
    QVariantList list;
    for (const QString& v : values)
    {
        list << QVariant(v);
    }
    return list;
}

/** The attribute table of features holding \a columns, in their order, with the same values as
 *  arrays added to \a cells (a column "nm_hole" of ints as unsigned chars, as vector layers
 *  hold it). */
inline QStandardItemModel* nmTestFeatureTable(const QList<NMTestColumn>& columns, vtkDataSetAttributes* cells)
{
    const int n = columns.isEmpty() ? 0 : columns.first().second.size();
    auto* model = new QStandardItemModel(n, columns.size());
    for (int c = 0; c < columns.size(); ++c)
    {
        const QString& name = columns.at(c).first;
        const QVariantList& values = columns.at(c).second;
        model->setHeaderData(c, Qt::Horizontal, name);
        vtkSmartPointer<vtkAbstractArray> array;
        switch (values.value(0).type())
        {
        case QVariant::String:
            array = vtkSmartPointer<vtkStringArray>::New();
            break;
        case QVariant::Double:
            array = vtkSmartPointer<vtkDoubleArray>::New();
            break;
        case QVariant::Int:
            if (name == QStringLiteral("nm_hole"))
            {
                array = vtkSmartPointer<vtkUnsignedCharArray>::New();
            }
            else
            {
                array = vtkSmartPointer<vtkIntArray>::New();
            }
            break;
        default:
            array = vtkSmartPointer<vtkLongLongArray>::New();
            break;
        }
        array->SetName(name.toUtf8().constData());
        array->SetNumberOfTuples(n);
        for (int r = 0; r < n; ++r)
        {
            const QVariant& v = values.at(r);
            model->setData(model->index(r, c), v);
            if (auto* text = vtkStringArray::SafeDownCast(array))
            {
                text->SetValue(r, v.toString().toStdString());
            }
            else
            {
                vtkDataArray::SafeDownCast(array)->SetTuple1(r, v.toDouble());
            }
        }
        cells->AddArray(array);
    }
    return model;
}

/** A vector-like layer over poly data whose attribute table is a given item model: the concrete
 *  layers' share kept to what the base needs. */
class NMTestPolyLayer : public NMLayer
{
public:
    NMTestPolyLayer(vtkRenderWindow* renWin, QObject* parent = nullptr) : NMLayer(renWin, nullptr, parent)
    {
        if (mRenderer != nullptr)
        {
            auto mapper = vtkSmartPointer<vtkPolyDataMapper>::New();
            auto actor = vtkSmartPointer<vtkActor>::New();
            actor->SetMapper(mapper);
            actor->SetVisibility(0);
            mRenderer->AddViewProp(actor);
            mMapper = mapper;
            mActor = actor;
        }
    }

    vtkDataSet* getDataSet() override { return mDataSet; }

    /** Takes \a model (owned from now on) as the attribute table, with a selection model. */
    void setTableModel(QAbstractItemModel* model)
    {
        mTableModel = model;
        mSelectionModel = new NMFastTrackSelectionModel(model);
        connectTableSel();
    }
    NMFastTrackSelectionModel* selectionModel() const { return mSelectionModel; }
    NMLogger* logger() const { return mLogger; }

    /** Makes the layer a vector layer of one triangle per feature whose cell arrays and attribute
     *  table hold \a columns, in their order; \a verts makes the features points instead. */
    void setFeatures(const QList<NMTestColumn>& columns, bool verts = false)
    {
        setLayerType(NM_VECTOR_LAYER);
        const int n = columns.isEmpty() ? 0 : columns.first().second.size();
        auto points = vtkSmartPointer<vtkPoints>::New();
        auto cells = vtkSmartPointer<vtkCellArray>::New();
        for (int f = 0; f < n; ++f)
        {
            const vtkIdType p0 = points->InsertNextPoint(f, 0, 0);
            const vtkIdType p1 = points->InsertNextPoint(f + 1, 0, 0);
            const vtkIdType p2 = points->InsertNextPoint(f, 1, 0);
            if (verts)
            {
                cells->InsertNextCell(1, &p0);
            }
            else
            {
                const vtkIdType ids[3] = {p0, p1, p2};
                cells->InsertNextCell(3, ids);
            }
        }
        auto poly = vtkSmartPointer<vtkPolyData>::New();
        poly->SetPoints(points);
        if (verts)
        {
            poly->SetVerts(cells);
        }
        else
        {
            poly->SetPolys(cells);
        }

        QStandardItemModel* model = nmTestFeatureTable(columns, poly->GetCellData());
        setDataSet(poly);
        setTableModel(model);
    }

protected:
    void updateSelectionColor() override {}
};

/** An image-like layer whose attribute table is an SQL table, opened through its own table
 *  window as an image layer's is; the pixels themselves are left out. */
class NMTestSqlLayer : public NMTestPolyLayer
{
public:
    NMTestSqlLayer(vtkRenderWindow* renWin, NMSqlTableModel* model) : NMTestPolyLayer(renWin)
    {
        setLayerType(NM_IMAGE_LAYER);
        setTableModel(model);
    }
    ~NMTestSqlLayer() override { delete mSqlTableView; }

    long long getNumTableRecords() override
    {
        auto* model = static_cast<NMSqlTableModel*>(mTableModel);
        QSqlQuery query(model->database());
        const QString table = model->database().driver()->escapeIdentifier(model->tableName(), QSqlDriver::TableName);
        return query.exec(QStringLiteral("select count(*) from %1").arg(table)) && query.next()
                   ? query.value(0).toLongLong()
                   : 0;
    }

protected:
    void createTableView() override
    {
        if (mSqlTableView == nullptr)
        {
            mSqlTableView = new NMSqlTableView(static_cast<NMSqlTableModel*>(mTableModel));
        }
    }
};

#endif
