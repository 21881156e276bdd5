/*
 * Offers a fixed, sorted set of component kind names and starts a drag for the one that was
 * pressed. The press handler stores only a position; the move handler looks up the row at that
 * stored position, not under the moving pointer, which may already be over a neighbouring row. The
 * drag carries plain text made of a prefix, a colon and the kind.
 */
#include "NMProcCompList.h"

#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>

#include "NMDragTexts.h"
#include "NMGlobalHelper.h"

NMProcCompList::NMProcCompList(QWidget* parent) : QListWidget(parent)
{
    // The item text doubles as the kind in the dragged text, so renaming an entry also changes
    // what is dragged.
    addItems({QStringLiteral("BMIModel"),          QStringLiteral("CastImage"),
              QStringLiteral("CostDistanceBuffer"), QStringLiteral("DataBuffer"),
              QStringLiteral("DataBufferReference"), QStringLiteral("ExternalExec"),
              QStringLiteral("ExtractBand"),         QStringLiteral("ImageReader"),
              QStringLiteral("ImageWriter"),         QStringLiteral("MapAlgebra"),
              QStringLiteral("MapKernelScript2"),    QStringLiteral("ParameterTable"),
              QStringLiteral("RandomImage"),         QStringLiteral("ResampleImage"),
              QStringLiteral("SQLProcessor"),        QStringLiteral("SQLRouter"),
              QStringLiteral("SummarizeZones"),      QStringLiteral("UniqueCombination"),
              QStringLiteral("TableReader"),         QStringLiteral("TextLabel"),
              QStringLiteral("SpatialOptimisation"), QStringLiteral("RAMFlowAcc"),
              QStringLiteral("TerrainAttributes"),   QStringLiteral("ExtractImageRegion"),
              QStringLiteral("JSMapKernelScript"),   QStringLiteral("Image2DtoCubeSlice"),
              QStringLiteral("CubeSliceToImage2D"),  QStringLiteral("Image2Table")});
    sortItems(Qt::AscendingOrder);
}

void NMProcCompList::mousePressEvent(QMouseEvent* event)
{
    // the list's own handling would select the item
    mDragStart = event->pos();
}

void NMProcCompList::mouseMoveEvent(QMouseEvent* /*event*/)
{
    QListWidgetItem* item = itemAt(mDragStart);
    const QString kind = item != nullptr ? item->text() : QString();

    auto* drag = new QDrag(this);
    auto* mime = new QMimeData();
    // A single arg call fills both places at once; chained calls would also replace a "%2" inside
    // the first value.
    mime->setText(QStringLiteral("%1:%2").arg(NMDragTexts::ProcCompList, kind));
    drag->setMimeData(mime);
    NMGlobalHelper::execDrag(drag, Qt::CopyAction, Qt::CopyAction);
}
