#ifndef NMAGGREGATECOMPONENTITEM_H
#define NMAGGREGATECOMPONENTITEM_H

#include <QColor>
#include <QDataStream>
#include <QFont>
#include <QGraphicsItemGroup>
#include <QLineF>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QRectF>
#include <QString>

/*! \brief The canvas picture of one aggregate component: a shaded box around the items of its
 *  members with a header of time level, iterations and description; collapsed, an icon that
 *  keeps its members off the scene. Its title is the aggregate's registered name.
 */
class NMAggregateComponentItem : public QObject, public QGraphicsItemGroup
{
    Q_OBJECT
    Q_INTERFACES(QGraphicsItem)

public:
    enum
    {
        Type = QGraphicsItem::UserType + 20
    };

    explicit NMAggregateComponentItem(QGraphicsItem* parent = nullptr);
    /*! Deletes the members that a collapse took off the scene. */
    ~NMAggregateComponentItem() override;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    int type() const override { return Type; }

    /*! The collapsed group that hides this item, else the group it belongs to, else null. */
    NMAggregateComponentItem* getModelParent() const;
    void setModelParent(NMAggregateComponentItem* parent) { mModelParent = parent; }
    /*! The hidden members while collapsed, else the child items. */
    QList<QGraphicsItem*> getModelChildren() const;
    /*! Hands the members hidden while collapsed to the caller, who deletes them. */
    QList<QGraphicsItem*> takeHiddenItems();
    /*! Appends every model child and, depth first, the offspring of each group among them. */
    void getAllModelOffSprings(QList<QGraphicsItem*>& offspring) const;
    /*! Appends the chain of model parents, nearest first. */
    void getAncestors(QList<NMAggregateComponentItem*>& ancestors) const;
    /*! Leaves the outermost collapsed model ancestor in \a eldest; unchanged without one. */
    void getEldestCollapsedAncestor(NMAggregateComponentItem*& eldest) const;
    /*! Whether a process or group item titled \a name is a model child, at any depth. */
    bool containsComponent(const QString& name) const;

    QRectF iconRect() const { return mIconRect; }
    bool isCollapsed() const { return mIsCollapsed; }
    bool isExecuting() const { return mIsExecuting; }
    bool isActive() const { return mIsActive; }
    QString getTitle() const { return mTitle; }
    void setTitle(const QString& title) { mTitle = title; }
    QString getDescription() const { return mDescription; }
    unsigned int getNumIterations() const { return mNumIterations; }
    short getTimeLevel() const { return mTimeLevel; }
    QColor getColor() const { return mColor; }
    void setColor(const QColor& color);
    QFont getFont() const { return mFont; }
    void setFont(const QFont& font);
    int getFontPtSize() const { return mFont.pointSize(); }
    void setFontPtSize(int pts);

public slots:
    void updateDescription(const QString& descr);
    void updateTimeLevel(short level);
    void updateNumIterations(unsigned int iter);
    void slotProgress(float progress);
    void slotExecutionStarted();
    void slotExecutionStopped();
    void collapse(bool bCollapse);
    /*! Moves the group so that the centre of its box lies at \a target, in its parent's
     *  coordinates. */
    void relocate(const QPointF& target);

private:
    void preparePainting(const QRectF& bounds);
    QString iterationText() const;
    void paintShading(QPainter* painter, const QRect& box) const;

    QPixmap mCollapsedPix;
    QString mTitle;
    QColor mColor;
    QFont mFont;
    QString mDescription;
    unsigned int mNumIterations = 1;
    short mTimeLevel = 0;
    float mProgress = 0;
    bool mIsExecuting = false;
    bool mIsCollapsed = false;
    bool mIsActive = true;
    QRectF mItemBnd;
    QRectF mDash;
    QRectF mTimeLevelRect;
    QRectF mNumIterRect;
    QRectF mDescrRect;
    QRectF mIterSymbolRect;
    QLineF mHeadTopTop;
    QLineF mHeadTopBottom;
    QLineF mHeadBottomTop;
    QLineF mHeadBottomBottom;
    qreal headBase = 3;
    qreal dpr = 1;
    qreal smallGap = 2;
    qreal bigGap = 4;
    QRectF mClockRect;
    QLineF mPointer1;
    QLineF mPointer2;
    QRectF mIconRect;
    QList<QGraphicsItem*> mHiddenItems;
    NMAggregateComponentItem* mModelParent = nullptr;
    int dx1 = 10;
    int dy1 = 50;
    int dx2 = 10;
    int dy2 = 43;

    Q_DISABLE_COPY(NMAggregateComponentItem)
};

/*! The group's layout record: title, scene position, colour, collapsed flag and its model
 *  children, named by title or object name, text labels with their whole label record. */
QDataStream& operator<<(QDataStream& data, const NMAggregateComponentItem& item);

#endif
