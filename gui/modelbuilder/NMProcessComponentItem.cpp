/*
 * Draws a model component on the canvas and keeps the geometry that its links need. The costly
 * work, laying out the description and uniting the boxes into an outline, is done when the font or
 * the description changes, so painting and outline requests only read stored results. The icon
 * frame is constant, the clock, level and number boxes follow the font, and the text box follows
 * both font and description. The slots for progress, execution and time level just store a value
 * and ask for a repaint. The stream operators write and read a short layout record.
 */
#include "NMProcessComponentItem.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPair>
#include <QRadialGradient>
#include <QTextLine>
#include <QTextOption>

#include "NMAggregateComponentItem.h"
#include "NMComponentLinkItem.h"

namespace
{
const int kIconSide = 64;

/*! The icon of a component kind, by the first text that its title contains. */
QString iconForTitle(const QString& title)
{
    // The texts match anywhere in the title, whatever the case: "DataBufferReference" gets the
    // icon of "DataBuffer", "SQLRouter" that of "SQL". When a title contains several of them the
    // earlier entry wins, so a more specific text has to stand before a more general one.
    static const struct
    {
        const char* text;
        const char* icon;
    } kinds[] = {{"BMIModel", ":bmi-model.png"},     {"ImageReader", ":image-read.png"},
                 {"ImageWriter", ":image-write.png"}, {"TableReader", ":table-read.png"},
                 {"DataBuffer", ":image_layer.png"},  {"SQL", ":SQLite_Logo_4.png"}};
    for (const auto& kind : kinds)
    {
        if (title.contains(QLatin1String(kind.text), Qt::CaseInsensitive))
        {
            return QLatin1String(kind.icon);
        }
    }
    return QStringLiteral(":model-icon.png");
}
} // namespace

NMProcessComponentItem::NMProcessComponentItem(QGraphicsItem* parent, NMModelScene* scene)
    : QObject(nullptr), QGraphicsItem(parent), mScene(scene)
{
    setIcon(QStringLiteral(":model-icon.png"));
    mFont = QFont(QStringLiteral("Arial"), 10);
    mFont.setWeight(QFont::Bold);
    // Has to follow the font settings, since the boxes are measured with mFont.
    initRectsNSizes();
}

void NMProcessComponentItem::clockHands(const QRectF& clock, QLineF& longHand, QLineF& shortHand)
{
    // QLineF angles run counter-clockwise from three o'clock, so 85 degrees points just right of
    // upright and -27.5 to the lower right. The long hand ends 1 unit inside the circle: a clock
    // 12 units high gives 6 - 1 = 5 units, and the short hand 5 * 0.6 = 3.
    const QPointF centre = clock.center();
    longHand = QLineF(centre, QPointF(centre.x(), clock.y() + 1));
    longHand.setAngle(85);
    shortHand = longHand;
    // A clock 2 units high puts both ends on the centre, and a line without length has no
    // direction to scale along.
    if (!shortHand.isNull())
    {
        shortHand.setLength(shortHand.length() * 0.6);
    }
    shortHand.setAngle(-27.5);
}

void NMProcessComponentItem::paintTimeLevel(QPainter* painter, const QFont& font, qreal clockPen, const QRectF& clock,
                                            const QLineF& longHand, const QLineF& shortHand, const QRectF& levelRect,
                                            short level)
{
    painter->setPen(QPen(QBrush(Qt::black), clockPen));
    // The ellipse is filled with the painter's current brush; a caller that wants a hollow clock
    // clears the brush first, as paint does.
    painter->drawEllipse(clock);
    painter->drawLine(longHand);
    painter->drawLine(shortHand);

    QFont normal = font;
    normal.setWeight(QFont::Normal);
    painter->setFont(normal);
    painter->setPen(QPen(QBrush(Qt::black), 2));
    painter->drawText(levelRect, Qt::AlignLeft, QString::number(level));
}

void NMProcessComponentItem::initRectsNSizes()
{
    const QFontMetrics fm(mFont);
    const qreal h = fm.height();
    // The level and number boxes are as wide as four digits in the item's font.
    const qreal w = fm.horizontalAdvance(QString::number(9999));

    mIconRect = QRectF(-30, -26, 50, 50);
    mIconBnd = QRectF(-42, -42, 74, 74);
    // With a font height of 20 the clock is 12 units wide and starts at x = -40, so the level box
    // starts at -40 + 12 + 2 = -26. The number box ends at x = 27 whatever its width, 5 units
    // inside the frame's right edge at 32.
    mClockRect = QRectF(mIconBnd.x() + 2, mIconBnd.y() + 5, 0.6 * h, 0.6 * h);
    mTimeLevelRect = QRectF(mClockRect.x() + mClockRect.width() + 2, mIconBnd.y() + 1.5, w, h);
    mIDRect = QRectF(mIconBnd.x() + mIconBnd.width() - w - 5, mIconBnd.y() + 1.5, w, h);
    clockHands(mClockRect, mPointer1, mPointer2);
    updateShape();
}

void NMProcessComponentItem::setIcon(const QString& name)
{
    const qreal dpr = qApp != nullptr ? qApp->devicePixelRatio() : 1.0;
    const int side = qRound(kIconSide * dpr);
    // fitting an icon costs more than the rest of an item: a loaded model of a thousand items
    // fits each kind's icon once; items live in the GUI thread only
    static QHash<QPair<QString, int>, QPixmap> fitted;
    // The side is part of the key, so that a changed pixel ratio leads to a newly fitted icon
    // instead of one at the old resolution.
    const QPair<QString, int> key(name, side);
    const auto known = fitted.constFind(key);
    if (known != fitted.constEnd())
    {
        mIcon = known.value();
        return;
    }
    const QPixmap pix(name);
    if (pix.width() == kIconSide && pix.height() == kIconSide && side == kIconSide)
    {
        mIcon = pix;
        fitted.insert(key, mIcon);
        return;
    }
    // icons of another size are fitted into the square, keeping their aspect, so that painting
    // shows all of them rather than a corner
    QPixmap square(side, side);
    // A new pixmap has undefined content, and the icon may cover only a part of it: at side 64 a
    // 128 by 64 icon becomes 64 by 32 and is drawn from y = 16. A name that cannot be loaded
    // leaves the square transparent, and that is cached too.
    square.fill(Qt::transparent);
    const QPixmap scaled = pix.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&square);
    painter.drawPixmap((side - scaled.width()) / 2, (side - scaled.height()) / 2, scaled);
    painter.end();
    mIcon = square;
    fitted.insert(key, mIcon);
}

QRectF NMProcessComponentItem::boundingRect() const
{
    return mIconBnd.united(mTextRect);
}

void NMProcessComponentItem::updateShape()
{
    // every link asks for both its ends' outlines at every repaint: uniting polygons then cost
    // more than painting the whole item
    const QPolygonF strip(QRectF(mIconBnd.x(), mIconBnd.bottom(), mIconBnd.width(), mSingleLineHeight));
    // The strip joins the two boxes into one outline: it reaches from y = 32, the bottom of the
    // frame, to 47, while the text box starts at 39.5. Without it there would be a gap between
    // them.
    mShape = QPolygonF(mIconBnd).united(strip).united(QPolygonF(mTextRect));
}

void NMProcessComponentItem::setTitle(const QString& title)
{
    if (!title.isEmpty())
    {
        mTitle = title;
    }
    // An empty title matches no entry of the table: the item then keeps its name but shows the
    // general model icon.
    setIcon(iconForTitle(title));
}

// The icon depends on the flag alone here, so whichever of this method and setTitle runs last
// decides it.
void NMProcessComponentItem::setIsDataBufferItem(bool isbuffer)
{
    mbIsDataBuffer = isbuffer;
    setIcon(isbuffer ? QStringLiteral(":image_layer.png") : QStringLiteral(":model-icon.png"));
}

void NMProcessComponentItem::setDescription(const QString& descr)
{
    if (descr == mDescription)
    {
        return;
    }
    mDescription = descr;
    // Has to come before updateDescription, which replaces mTextRect and so changes boundingRect;
    // the scene must learn of that while the old rectangle is still in place.
    prepareGeometryChange();
    updateDescription();
    update();
}

void NMProcessComponentItem::setFont(const QFont& font)
{
    mFont = font;
    // Does not alter the bounding rectangle, as the icon frame gets the same constants again and
    // mTextRect stays untouched. So the geometry change is still announced in time below.
    initRectsNSizes();
    prepareGeometryChange();
    updateDescription();
    update();
}

void NMProcessComponentItem::setFontPtSize(int pts)
{
    QFont font = mFont;
    font.setPointSize(pts);
    setFont(font);
}

void NMProcessComponentItem::updateDescription()
{
    const QFontMetricsF fm(mFont);
    // Short descriptions get their own width plus 5 units of slack, long ones wrap at
    // mMaxTextWidth: a text 60 units wide is laid out in 65, one of 400 in 150.
    const qreal lineWidth = qMin<qreal>(mMaxTextWidth, fm.horizontalAdvance(mDescription) + 5);
    mTextLayout.setFont(mFont);
    mTextLayout.setText(mDescription);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WordWrap);
    mTextLayout.setTextOption(option);
    mTextLayout.beginLayout();
    qreal y = 0;
    // createLine returns an invalid line once the whole text is placed, which ends the loop; an
    // empty description is no special case.
    for (QTextLine line = mTextLayout.createLine(); line.isValid(); line = mTextLayout.createLine())
    {
        // The width comes first because it determines which words the line takes, and its height
        // is known only after that.
        line.setLineWidth(lineWidth);
        y += fm.leading();
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    mTextLayout.endLayout();

    const QRectF laidOut = mTextLayout.boundingRect();
    // Centres the text at x = -4, close to the middle of the icon frame at -5: a layout 100 units
    // wide starts at -54. The outline must be rebuilt afterwards because it contains this box.
    mTextRect = QRectF(-(laidOut.width() / 2) - 4, mIconBnd.y() + mIconBnd.height() + mSingleLineHeight / 2.0,
                       laidOut.width(), laidOut.height());
    updateShape();
}

void NMProcessComponentItem::updateProgress(float progr)
{
    // Taken as a percentage; paint shows it only while the item is executing and the value is
    // above 0.
    mProgress = progr;
    update();
}

void NMProcessComponentItem::reportExecutionStarted(const QString& proc)
{
    // A report may concern another process, so the item reacts only when the name equals its title
    // exactly, including case.
    if (proc == mTitle)
    {
        mbIsExecuting = true;
        update();
    }
}

void NMProcessComponentItem::reportExecutionStopped(const QString& proc)
{
    if (proc == mTitle)
    {
        mbIsExecuting = false;
        update();
    }
}

// Unlike setTimeLevel, which just stores the value, this also asks for a repaint.
void NMProcessComponentItem::updateTimeLevel(short level)
{
    mTimeLevel = level;
    update();
}

NMAggregateComponentItem* NMProcessComponentItem::getModelParent() const
{
    if (mModelParent != nullptr)
    {
        return mModelParent;
    }
    QGraphicsItem* parent = parentItem();
    // The type is compared first because the static_cast itself checks nothing, and the graphics
    // parent may be another kind of item.
    return parent != nullptr && parent->type() == NMAggregateComponentItem::Type
               ? static_cast<NMAggregateComponentItem*>(parent)
               : nullptr;
}

namespace
{
void addLink(QList<NMComponentLinkItem*>& links, int idx, NMComponentLinkItem* link)
{
    // Null is kept out of the lists because the lookups by name and by index use their entries
    // unchecked.
    if (link == nullptr)
    {
        return;
    }
    // With three links, index 1 replaces the second, while -1, 3 or 7 append a fourth. A replaced
    // link is dropped from the list but not deleted.
    if (idx >= 0 && idx < links.size())
    {
        links[idx] = link;
    }
    else
    {
        links.append(link);
    }
}
} // namespace

void NMProcessComponentItem::addInputLink(int idx, NMComponentLinkItem* link)
{
    addLink(mInputLinks, idx, link);
}

void NMProcessComponentItem::addOutputLink(int idx, NMComponentLinkItem* link)
{
    addLink(mOutputLinks, idx, link);
}

int NMProcessComponentItem::getInputLinkIndex(const QString& inputItemName) const
{
    for (int i = 0; i < mInputLinks.size(); ++i)
    {
        // An input is known by the item at its far end, the source; for outputs that is the
        // target. The first match counts when several links come from items of the same title.
        if (mInputLinks.at(i)->sourceItem()->getTitle() == inputItemName)
        {
            return i;
        }
    }
    return -1;
}

int NMProcessComponentItem::getOutputLinkIndex(const QString& outputItemName) const
{
    for (int i = 0; i < mOutputLinks.size(); ++i)
    {
        if (mOutputLinks.at(i)->targetItem()->getTitle() == outputItemName)
        {
            return i;
        }
    }
    return -1;
}

QString NMProcessComponentItem::identifyInputLink(int idx) const
{
    return idx >= 0 && idx < mInputLinks.size() ? mInputLinks.at(idx)->sourceItem()->getTitle() : QString();
}

QString NMProcessComponentItem::identifyOutputLink(int idx) const
{
    return idx >= 0 && idx < mOutputLinks.size() ? mOutputLinks.at(idx)->targetItem()->getTitle() : QString();
}

void NMProcessComponentItem::removeLink(NMComponentLinkItem* link)
{
    // Takes out one entry and does not delete the link. A link that is in both lists needs a
    // second call to leave the outputs.
    if (!mInputLinks.removeOne(link))
    {
        mOutputLinks.removeOne(link);
    }
}

void NMProcessComponentItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* /*option*/, QWidget* /*widget*/)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setFont(mFont);
    const QFontMetrics fm(mFont);

    if (mbIsExecuting)
    {
        QImage glow(mIconBnd.size().toSize(), QImage::Format_ARGB32_Premultiplied);
        glow.fill(Qt::transparent);
        // The frame is 74 units high, so the radius is about 59 and the white core reaches about
        // 35.5 from the centre. The middle of each side, 37 away, is still nearly white; only the
        // corners, about 52 away, turn clearly red.
        QRadialGradient gradient(glow.rect().center(), 0.8 * glow.height());
        gradient.setColorAt(0, QColor(255, 255, 255, 255));
        gradient.setColorAt(0.6, QColor(255, 255, 255, 255));
        gradient.setColorAt(1, QColor(100, 0, 0, 255));
        QPainter glowPainter(&glow);
        glowPainter.fillRect(glow.rect(), gradient);
        glowPainter.end();
        painter->drawImage(mIconBnd, glow);

        // A brush would make the rounded rectangle cover the glow drawn just before.
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(QBrush(Qt::darkRed), 2));
        painter->drawRoundedRect(mIconBnd, 10, 10, Qt::RelativeSize);
        painter->drawPixmap(mIconRect.toRect(), mIcon);

        if (mProgress > 0)
        {
            QFont normal = mFont;
            normal.setWeight(QFont::Normal);
            painter->setFont(normal);
            painter->setPen(QPen(QBrush(Qt::darkRed), 1));
            // Padded to three characters without decimals: 7.4 becomes "  7%".
            const QString text = QStringLiteral("%1%").arg(mProgress, 3, 'f', 0, QLatin1Char(' '));
            const QFontMetrics nfm(normal);
            const QRectF box(mIconBnd.x() + mIconBnd.width() - 40, mIconBnd.y() + 1.5, nfm.horizontalAdvance(text),
                             fm.height());
            painter->drawText(box, Qt::AlignRight, text);
        }
    }
    else
    {
        painter->setBrush(Qt::white);
        // Selection is visible only in this idle state; a running item keeps its dark red frame
        // whether selected or not.
        painter->setPen(QPen(QBrush(isSelected() ? Qt::red : Qt::darkGray), 2));
        painter->drawRoundedRect(mIconBnd, 10, 10, Qt::RelativeSize);
        painter->drawPixmap(mIconRect.toRect(), mIcon);
    }

    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(QBrush(Qt::black), 2));
    // A number of 0, the initial value, or below is not drawn.
    if (mTypeID > 0)
    {
        painter->setPen(QPen(QBrush(Qt::darkGray), 2));
        painter->drawText(mIDRect, Qt::AlignRight, QString::number(mTypeID));
    }

    paintTimeLevel(painter, mFont, 0.5, mClockRect, mPointer1, mPointer2, mTimeLevelRect, mTimeLevel);
    // the description was laid out when it was set; shaping it anew at every repaint would cost
    // more than all the rest of the item
    painter->setFont(mFont);
    // The layout's lines are positioned relative to its own origin, so moving the text box needs
    // no new layout. The text is drawn in the black pen that paintTimeLevel leaves behind.
    mTextLayout.draw(painter, mTextRect.topLeft());
}

QDataStream& operator<<(QDataStream& data, const NMProcessComponentItem& item)
{
    // The order of the three values is the record's format, so a change here needs the same change
    // in operator>>.
    data << item.getTitle() << item.scenePos() << item.getIsDataBufferItem();
    return data;
}

QDataStream& operator>>(QDataStream& data, NMProcessComponentItem& item)
{
    QString title;
    QPointF pos;
    bool isDataBuffer = false;
    data >> title >> pos >> isDataBuffer;
    item.setTitle(title);
    // setPos works in the parent's coordinates, which equal the recorded scene coordinates as long
    // as the item has no parent or its parent is unshifted at the scene's origin.
    item.setPos(pos);
    item.setIsDataBufferItem(isDataBuffer);
    return data;
}
