#ifndef NMLAYERTESTSUPPORT_H
#define NMLAYERTESTSUPPORT_H

#include <QStandardItemModel>

#include "vtkActor.h"
#include "vtkPolyData.h"
#include "vtkPolyDataMapper.h"
#include "vtkRenderer.h"

#include "NMFastTrackSelectionModel.h"
#include "NMLayer.h"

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

protected:
    void updateSelectionColor() override {}
};

#endif
