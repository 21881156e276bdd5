#ifndef NMPROCESSCOMPONENTITEM_H
#define NMPROCESSCOMPONENTITEM_H

#include <QDataStream>
#include <QFont>
#include <QGraphicsItem>
#include <QLineF>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QTextLayout>

class NMAggregateComponentItem;
class NMComponentLinkItem;
class NMModelScene;

/*! \brief The canvas picture of one process or data component: the icon of its kind, its
 *  description, time level and name number, a glow with the progress while its process runs;
 *  it keeps the links that end and start at it. Its title is the component's registered name.
 */
class NMProcessComponentItem : public QObject, public QGraphicsItem
{
    Q_OBJECT
    Q_INTERFACES(QGraphicsItem)
    Q_PROPERTY(QPointF pos READ pos WRITE setPos)

public:
    enum
    {
        Type = QGraphicsItem::UserType + 10
    };

    NMProcessComponentItem(QGraphicsItem* parent, NMModelScene* scene);

    int type() const override { return Type; }
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    /*! The outline that links clip their arrows at: the icon frame, the strip below it and the
     *  description's box. */
    QPolygonF getShapeAsPolygon() const { return mShape; }

    /*! A non-empty \a title replaces the title; either way the icon follows \a title. */
    void setTitle(const QString& title);
    QString getTitle() const { return mTitle; }
    QString getDescription() const { return mDescription; }
    short getTimeLevel() const { return mTimeLevel; }
    void setTimeLevel(short level) { mTimeLevel = level; }
    int getTypeID() const { return mTypeID; }
    void setTypeID(const int& id) { mTypeID = id; }
    bool getIsDataBufferItem() const { return mbIsDataBuffer; }
    void setIsDataBufferItem(bool isbuffer);
    QFont getFont() const { return mFont; }
    int getFontPtSize() const { return mFont.pointSize(); }
    void setFont(const QFont& font);
    void setFontPtSize(int pts);
    bool isExecuting() const { return mbIsExecuting; }
    float getProgress() const { return mProgress; }

    /*! The collapsed group that hides this item, else the group it belongs to, else null. */
    NMAggregateComponentItem* getModelParent() const;
    void setModelParent(NMAggregateComponentItem* parent) { mModelParent = parent; }

    /*! A link at an index inside the list replaces the one there; any other index appends. */
    void addInputLink(int idx, NMComponentLinkItem* link);
    void addOutputLink(int idx, NMComponentLinkItem* link);
    QList<NMComponentLinkItem*> getInputLinks() const { return mInputLinks; }
    QList<NMComponentLinkItem*> getOutputLinks() const { return mOutputLinks; }
    int getInputLinkIndex(const QString& inputItemName) const;
    int getOutputLinkIndex(const QString& outputItemName) const;
    QString identifyInputLink(int idx) const;
    QString identifyOutputLink(int idx) const;
    /*! Removes \a link from the inputs, or when it is none of them from the outputs. */
    void removeLink(NMComponentLinkItem* link);

    /*! The long and the short hand of the clock symbol drawn in \a clock. */
    static void clockHands(const QRectF& clock, QLineF& longHand, QLineF& shortHand);
    /*! The clock symbol in a pen of \a clockPen and the time level beside it, in \a font at
     *  normal weight; leaves the painter in that font and a black pen of width 2. */
    static void paintTimeLevel(QPainter* painter, const QFont& font, qreal clockPen, const QRectF& clock,
                               const QLineF& longHand, const QLineF& shortHand, const QRectF& levelRect, short level);

public slots:
    void setDescription(const QString& descr);
    void updateProgress(float progr);
    void reportExecutionStarted(const QString& proc);
    void reportExecutionStopped(const QString& proc);
    void updateTimeLevel(short level);

private:
    void initRectsNSizes();
    void updateDescription();
    /*! The outline of getShapeAsPolygon from the current boxes. */
    void updateShape();
    /*! The icon of the resource \a name at 64 pixels times the screen's pixel ratio. */
    void setIcon(const QString& name);

    bool mbIsDataBuffer = false;
    int mTypeID = 0;
    float mProgress = 0;
    bool mbIsExecuting = false;
    NMModelScene* mScene;
    QString mTitle;
    QString mDescription;
    QList<NMComponentLinkItem*> mInputLinks;
    QList<NMComponentLinkItem*> mOutputLinks;
    int mSingleLineHeight = 15;
    int mMaxTextWidth = 150;
    QPixmap mIcon;
    QRectF mIconRect;
    QRectF mIconBnd;
    QRectF mTextRect;
    QRectF mTimeLevelRect;
    QRectF mIDRect;
    QRectF mClockRect;
    QLineF mPointer1;
    QLineF mPointer2;
    QTextLayout mTextLayout;
    NMAggregateComponentItem* mModelParent = nullptr;
    short mTimeLevel = 0;
    QFont mFont;
    QPolygonF mShape;

    Q_DISABLE_COPY(NMProcessComponentItem)
};

/*! The item's layout record: title, scene position and whether it is a data buffer. */
QDataStream& operator<<(QDataStream& data, const NMProcessComponentItem& item);
/*! Sets the title, position and data buffer flag of a layout record. */
QDataStream& operator>>(QDataStream& data, NMProcessComponentItem& item);

#endif
