#ifndef NMVECTORLAYER_H
#define NMVECTORLAYER_H

#include <QColor>

#include "vtkSmartPointer.h"

#include "NMLayer.h"

class vtkActor;
class vtkPolyData;
class vtkPolyDataMapper;
class vtkTable;

/*! \brief The map layer of vector data: one poly data set whose cells are the features and whose
 *  cell data are the attributes. Polygon layers draw their rings as outlines on top of the filled
 *  features; the selection is drawn as the outlines of the selected polygons; the attribute table
 *  is an editable model over the cell data itself, so an edit in the table is an edit of the
 *  layer's data.
 */
class NMVectorLayer : public NMLayer
{
    Q_OBJECT

public:
    enum NMFeatureType
    {
        NM_UNKNOWN_FEATURE = 0,
        NM_POINT_FEAT = 1,
        NM_POLYLINE_FEAT = 2,
        NM_POLYGON_FEAT = 3
    };
    Q_ENUM(NMFeatureType)

    NMVectorLayer(vtkRenderWindow* renWin, vtkRenderer* renderer = nullptr, QObject* parent = nullptr);
    ~NMVectorLayer() override;

    /*! Takes \a dataset (a vtkPolyData) as the features, hidden until setVisible(true). */
    void setDataSet(vtkDataSet* dataset) override;
    vtkDataSet* getDataSet() override;

    NMFeatureType getFeatureType() const { return mFeatureType; }
    /*! The number of cells; the hole rings of polygons count. */
    long long getNumberOfFeatures() const;

    vtkPolyData* getContour() const;
    vtkPolyDataMapper* getContourMapper() const;
    vtkActor* getContourActor() const;
    /*! The drawn selection's outlines, its mapper and actor; null before the first selection. */
    vtkPolyData* getCellSelection() const;
    vtkPolyDataMapper* getSelectionMapper() const;
    vtkActor* getSelectionActor() const;

    QColor getContourColour() override { return mContourColour; }
    /*! Recolours every outline; an invalid colour keeps the current one. Polygon layers only. */
    void setContourColour(QColor clr);
    bool getIsContoursOnlyOn() const { return mContourOnly; }
    void setContoursVisible(bool vis);
    void setFeaturesVisible(bool vis);

public slots:
    void setVisible(bool visible) override;
    void selectionChanged(const QItemSelection& newSel, const QItemSelection& oldSel) override;
    /*! Writes the poly data back to its file: VTK XML for ".vtp", legacy ASCII otherwise. */
    void writeDataSet() override;

public:
    /*! Writes \a pd to \a fileName as VTK XML for ".vtp" (any case), as legacy ASCII poly data
     *  otherwise; false when the writer failed. */
    static bool writePolyData(vtkPolyData* pd, const QString& fileName);

protected:
    void createTableView() override;
    void removeFromMap() override;
    int updateAttributeTable() override;
    void updateSelectionColor() override;

private:
    void setContour(vtkPolyData* contour);
    /*! The selected rows in range order, each range from top to bottom. */
    static QList<long long> selectedRows(const QItemSelection& sel);

    vtkSmartPointer<vtkPolyDataMapper> mContourMapper;
    vtkSmartPointer<vtkActor> mContourActor;
    vtkSmartPointer<vtkPolyData> mContour;
    NMFeatureType mFeatureType = NM_UNKNOWN_FEATURE;
    vtkSmartPointer<vtkTable> mAttributeTable;
    QColor mContourColour = QColor(0, 0, 0, 255);
    bool mContourOnly = false;

    Q_DISABLE_COPY(NMVectorLayer)
};

#endif
