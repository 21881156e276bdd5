#ifndef NMLAYER_H
#define NMLAYER_H

#include <QObject>

#include "vtkSmartPointer.h"

class vtkRenderer;
class vtkRenderWindow;

/*! \brief A map layer: the renderer it draws with (one renderer layer of the map's render
 *  window, sharing the map camera), its kind, its visibility and the signals that tell the
 *  main window about loading and processing.
 */
class NMLayer : public QObject
{
    Q_OBJECT
public:
    enum NMLayerType
    {
        NM_VECTOR_LAYER = 0,
        NM_IMAGE_LAYER = 1,
        NM_UNKNOWN_LAYER = 2
    };
    Q_ENUM(NMLayerType)

    enum NMLayerSelectionType
    {
        NM_SEL_NEW = 0,
        NM_SEL_ADD = 1,
        NM_SEL_REMOVE = 2,
        NM_SEL_CLEAR = 3
    };
    Q_ENUM(NMLayerSelectionType)

    enum NMLegendType
    {
        NM_LEGEND_SINGLESYMBOL = 0,
        NM_LEGEND_RAMP = 1,
        NM_LEGEND_INDEXED = 2,
        NM_LEGEND_CLRTAB = 3,
        NM_LEGEND_RGB = 4
    };
    Q_ENUM(NMLegendType)

    enum NMLegendClassType
    {
        NM_CLASS_UNIQUE = 0,
        NM_CLASS_EQINT = 1,
        NM_CLASS_JENKS = 2,
        NM_CLASS_MANUAL = 3,
        NM_CLASS_SDEV = 4
    };
    Q_ENUM(NMLegendClassType)

    enum NMColourRamp
    {
        NM_RAMP_RAINBOW = 0,
        NM_RAMP_GREY,
        NM_RAMP_RED,
        NM_RAMP_BLUE,
        NM_RAMP_GREEN,
        NM_RAMP_RED2BLUE,
        NM_RAMP_BLUE2RED,
        NM_RAMP_ALTITUDE,
        NM_RAMP_BLUE2RED_DIV,
        NM_RAMP_GREEN2RED_DIV,
        NM_RAMP_MANUAL,
        NM_RAMP_CURRENT
    };
    Q_ENUM(NMColourRamp)

    /*! A layer drawn into \a renWin with \a renderer, or with a new renderer of its own. */
    NMLayer(vtkRenderWindow* renWin, vtkRenderer* renderer = nullptr, QObject* parent = nullptr);
    ~NMLayer() override;

    vtkRenderer* getRenderer() const;
    NMLayerType getLayerType() const { return mLayerType; }
    bool isVisible() const { return mbVisible; }
    bool isIn3DMode() const { return mbIn3DMode; }

public slots:
    virtual void setVisible(bool visible);
    void setIsIn3DMode(bool in3D) { mbIn3DMode = in3D; }

signals:
    void layerProcessingStart();
    void layerProcessingEnd();
    void layerLoaded();
    void nmChanged();
    void visibilityChanged(NMLayer* layer);
    void notifyLastClickedRow(NMLayer* layer, long long row);

protected:
    vtkRenderWindow* mRenWin;
    vtkSmartPointer<vtkRenderer> mRenderer;
    NMLayerType mLayerType = NM_UNKNOWN_LAYER;
    bool mbVisible = true;
    bool mbIn3DMode = false;

private:
    Q_DISABLE_COPY(NMLayer)
};

#endif
