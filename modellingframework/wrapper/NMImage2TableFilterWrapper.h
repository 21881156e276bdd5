#ifndef NMIMAGE2TABLEFILTERWRAPPER_H
#define NMIMAGE2TABLEFILTERWRAPPER_H

#include <string>
#include <vector>

#include <QList>
#include <QStringList>

#include "NMProcess.h"

template <class TPixel, unsigned int VDim>
class NMImage2TableFilterWrapper_Internal;

/*! \brief The process "Image2Table": passes its input image on unchanged and, while the
 *  pipeline pulls the image through it, writes its pixels as rows of an SQLite table, through
 *  the image-to-table filter made for the input pixel type and dimension count.
 *
 *  The table is the one named TableName in TableFileName's database, or in the database of an
 *  SQLite table that an input carries. The step's values are recorded in the provenance.
 */
class NMImage2TableFilterWrapper : public NMProcess
{
    Q_OBJECT
    Q_PROPERTY(QStringList TableFileName READ getTableFileName WRITE setTableFileName)
    Q_PROPERTY(QStringList TableName READ getTableName WRITE setTableName)
    Q_PROPERTY(QStringList ImageVarName READ getImageVarName WRITE setImageVarName)
    Q_PROPERTY(QStringList UpdateMode READ getUpdateMode WRITE setUpdateMode)
    Q_PROPERTY(QStringList NcImageContainer READ getNcImageContainer WRITE setNcImageContainer)
    Q_PROPERTY(QStringList NcGroupName READ getNcGroupName WRITE setNcGroupName)
    Q_PROPERTY(QList<QStringList> StartIndex READ getStartIndex WRITE setStartIndex)
    Q_PROPERTY(QList<QStringList> Size READ getSize WRITE setSize)
    Q_PROPERTY(QList<QStringList> DimVarNames READ getDimVarNames WRITE setDimVarNames)
    Q_PROPERTY(QList<QStringList> AuxVarNames READ getAuxVarNames WRITE setAuxVarNames)

public:
    explicit NMImage2TableFilterWrapper(QObject* parent = nullptr);
    ~NMImage2TableFilterWrapper() override;

    QStringList getTableFileName() const { return mTableFileName; }
    void setTableFileName(QStringList v) { store(mTableFileName, std::move(v)); }
    QStringList getTableName() const { return mTableName; }
    void setTableName(QStringList v) { store(mTableName, std::move(v)); }
    QStringList getImageVarName() const { return mImageVarName; }
    void setImageVarName(QStringList v) { store(mImageVarName, std::move(v)); }
    QStringList getUpdateMode() const { return mUpdateMode; }
    void setUpdateMode(QStringList v) { store(mUpdateMode, std::move(v)); }
    QStringList getNcImageContainer() const { return mNcImageContainer; }
    void setNcImageContainer(QStringList v) { store(mNcImageContainer, std::move(v)); }
    QStringList getNcGroupName() const { return mNcGroupName; }
    void setNcGroupName(QStringList v) { store(mNcGroupName, std::move(v)); }
    QList<QStringList> getStartIndex() const { return mStartIndex; }
    void setStartIndex(QList<QStringList> v) { store(mStartIndex, std::move(v)); }
    QList<QStringList> getSize() const { return mSize; }
    void setSize(QList<QStringList> v) { store(mSize, std::move(v)); }
    QList<QStringList> getDimVarNames() const { return mDimVarNames; }
    void setDimVarNames(QList<QStringList> v) { store(mDimVarNames, std::move(v)); }
    QList<QStringList> getAuxVarNames() const { return mAuxVarNames; }
    void setAuxVarNames(QList<QStringList> v) { store(mAuxVarNames, std::move(v)); }

    void setNthInput(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> input, const QString& name) override;
    QSharedPointer<NMItkDataObjectWrapper> getOutput(unsigned int idx) override;
    void instantiateObject() override;
    void setRAT(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> input) override;
    /*! The filter's attached table \a idx in a wrapper without image. */
    QSharedPointer<NMItkDataObjectWrapper> getRAT(unsigned int idx);

protected:
    void linkParameters(unsigned int step, const Repository& repo) override;

    QStringList mTableFileName;
    QStringList mTableName;
    QStringList mImageVarName;
    QStringList mUpdateMode;
    QStringList mNcImageContainer;
    QStringList mNcGroupName;
    QList<QStringList> mStartIndex;
    QList<QStringList> mSize;
    QList<QStringList> mDimVarNames;
    QList<QStringList> mAuxVarNames;

private:
    template <class, unsigned int>
    friend class NMImage2TableFilterWrapper_Internal;

    template <class T>
    void store(T& member, T value)
    {
        member = std::move(value);
        emit nmChanged();
    }

    // The step's values; false when its expression failed.
    // specified: the values applied are not recorded in the provenance
    bool stepText(const char* property, std::string& text);
    bool stepNames(const char* property, std::vector<std::string>& names);
    /*! The step's integers of \a property; false with \a refusal set to "Invalid value for
     *  '<property>'!" at a text that is no integer, leaving \a values alone. */
    bool stepIntegers(const char* property, std::vector<int>& values, QString& refusal);

    Q_DISABLE_COPY(NMImage2TableFilterWrapper)
};

#endif
