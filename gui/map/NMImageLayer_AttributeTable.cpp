// The image layer's attribute table and selection: the table of the image's values, its window,
// the selected records and their colours, and writing the table back.
#include "NMImageLayer.h"

#include <algorithm>

#include <QSqlDatabase>

#include "vtkImageProperty.h"
#include "vtkImageSlice.h"
#include "vtkImageSliceMapper.h"

#include "NMFastTrackSelectionModel.h"
#include "NMGlobalHelper.h"
#include "NMImageReader.h"
#include "NMLogger.h"
#include "NMQtOtbAttributeTableModel.h"
#include "NMSqlTableModel.h"
#include "NMSqlTableView.h"
#include "NMTableView.h"
#include "NMVtkLookupTable.h"
#include "ORVANEMainWin.h"
#include "otbAttributeTable.h"
#include "otbGDALRATImageIO.h"
#include "otbSQLiteTable.h"

// Returns the count cached by getRasterAttributeTable or updateAttributeTable, so it costs no
// table access and stays zero until one of them has found a table.
long long NMImageLayer::getNumTableRecords()
{
    return mNumRecords;
}

// Once a table is held it is returned for every band number, so the band matters only on the first
// successful fetch. Bands count from 1; a band outside the reader's output, or a reader that is
// not initialised, gives null and leaves the record count as it was.
itk::SmartPointer<otb::AttributeTable> NMImageLayer::getRasterAttributeTable(int band)
{
    if (mOtbRAT.IsNotNull())
    {
        return mOtbRAT;
    }
    if (mReader == nullptr || !mReader->isInitialised() || band < 1 ||
        band > static_cast<int>(mReader->getOutputNumBands()))
    {
        return nullptr;
    }
    itk::SmartPointer<otb::AttributeTable> tab = mReader->getRasterAttributeTable(band);
    if (tab.IsNull())
    {
        mOtbRAT = nullptr;
        mNumRecords = 0;
        return nullptr;
    }
    // The count is stored before the table is accepted: a table with rows but no columns leaves
    // its row count here, although null is returned and nothing is cached.
    mNumRecords = static_cast<unsigned int>(tab->GetNumRows());
    if (mNumRecords != 0 && tab->GetNumCols() != 0)
    {
        mOtbRAT = tab;
        return mOtbRAT;
    }
    mOtbRAT = nullptr;
    return nullptr;
}

// Builds the table model and the selection model once and returns 1 when a model exists, 0 when
// none could be made. The pixel table comes from band 1. An SQLite table gets a model over a Qt
// database connection, any other table a model directly over the object in memory.
int NMImageLayer::updateAttributeTable()
{
    if (mTableModel != nullptr)
    {
        return 1;
    }
    mOtbRAT = getRasterAttributeTable(1);
    if (mOtbRAT.IsNull())
    {
        return 0;
    }
    // The count can still be zero when the table was already held, because the fetch above then
    // returns before counting. An SQLite table is given up in that case; other tables are asked
    // for their rows once more.
    if (mNumRecords == 0)
    {
        if (mOtbRAT->GetTableType() == otb::AttributeTable::ATTABLE_TYPE_SQLITE)
        {
            mOtbRAT = nullptr;
            return 0;
        }
        mNumRecords = static_cast<unsigned int>(mOtbRAT->GetNumRows());
        if (mNumRecords == 0)
        {
            mOtbRAT = nullptr;
            return 0;
        }
    }

    QAbstractItemModel* model = nullptr;
    if (auto* sqlTab = dynamic_cast<otb::SQLiteTable*>(mOtbRAT.GetPointer()))
    {
        const QString dbFileName = QString::fromStdString(sqlTab->GetDbFileName());
        const QString tableName = QString::fromStdString(sqlTab->GetTableName());
        // The table's own connection is closed here and the model works through the named Qt
        // connection instead. The selection and write passes reopen the table for themselves and
        // close it again when done.
        sqlTab->CloseTable(false);
        // specified: the main window reached through the helper
        ORVANEMainWin* mainWin = NMGlobalHelper::getMainWindow();
        mQSqlConnectionName = mainWin != nullptr ? mainWin->getDbConnection(dbFileName, false, QString()) : QString();
        // Without a connection no model is stored, so the check at the top of the method lets a
        // later call try again with the table still held.
        if (mQSqlConnectionName.isEmpty())
        {
            nmLogNow(mLogger, NMLogger::NM_LOG_ERROR,
                     QStringLiteral("NMImageLayer::updateAttributeTable() - db connection failed!"));
            return 0;
        }
        auto* sqlModel = new NMSqlTableModel(this, QSqlDatabase::database(mQSqlConnectionName, true));
        sqlModel->setDatabaseName(dbFileName);
        sqlModel->setTable(tableName);
        sqlModel->select();
        model = sqlModel;
    }
    else
    {
        model = new NMQtOtbAttributeTableModel(mOtbRAT);
    }
    // The selection model is made over the new model and kept by the layer, not by a window.
    // createTableView hands this same object to the view, so rows picked in the table and the
    // overlay on the map share one selection.
    mSelectionModel = new NMFastTrackSelectionModel(model, this);
    mTableModel = model;
    connectTableSel();

    // The box columns count only as a set: one missing name turns the flag off, and
    // selectionChanged then uses the box of the whole image instead of one computed from the
    // selected records.
    mHasSelBox = true;
    for (const char* col : {"minX", "minY", "maxX", "maxY"})
    {
        if (getColumnIndex(QString::fromLatin1(col)) < 0)
        {
            mHasSelBox = false;
            break;
        }
    }
    emit legendChanged(this);
    return 1;
}

// Creates the window that fits the model's type, at most one of the two, and does nothing when
// either exists already. The window is not shown here.
void NMImageLayer::createTableView()
{
    if (mSqlTableView != nullptr || mTableView != nullptr)
    {
        return;
    }
    if (mOtbRAT.IsNull() && updateAttributeTable() == 0)
    {
        return;
    }
    // A table can be held without a model, for example after the database connection failed, and
    // there is nothing to display then.
    if (mTableModel == nullptr)
    {
        return;
    }
    if (auto* ramModel = qobject_cast<NMQtOtbAttributeTableModel*>(mTableModel))
    {
        mTableView = new NMTableView(ramModel);
        mTableView->setSelectionModel(mSelectionModel);
        mTableView->setWindowTitle(QStringLiteral("Attributes of %1").arg(objectName()));
        connect(this, SIGNAL(selectabilityChanged(bool)), mTableView, SLOT(setSelectable(bool)));
        connect(mTableView, SIGNAL(notifyLastClickedRow(qlonglong)), this, SLOT(forwardLastClickedRowSignal(long long)));
    }
    else if (auto* sqlModel = qobject_cast<NMSqlTableModel*>(mTableModel))
    {
        mSqlTableView = new NMSqlTableView(sqlModel);
        mSqlTableView->setLogger(mLogger);
        mSqlTableView->setSelectionModel(mSelectionModel);
        mSqlTableView->setWindowTitle(sqlModel->tableName());
        mSqlTableView->setLayerName(objectName());
        connect(this, SIGNAL(selectabilityChanged(bool)), mSqlTableView, SLOT(setSelectable(bool)));
        connect(mSqlTableView, SIGNAL(notifyLastClickedRow(long long)), this,
                SLOT(forwardLastClickedRowSignal(long long)));
        connect(mSqlTableView, SIGNAL(columnsInserted(QModelIndex,int,int)), this,
                SLOT(tableColumnsInserted(QModelIndex,int,int)));
    }
}

// Sets the flag only when this call opened the connection and loaded the table's description. The
// caller must close the table exactly when the flag is true, after its last read of a value.
bool NMImageLayer::openRATForReading(bool& opened)
{
    opened = false;
    if (mOtbRAT.IsNull())
    {
        nmLogNow(mLogger, NMLogger::NM_LOG_WARN,
                 QStringLiteral("ImageLayer::selectionChanged(): No RAT no selction support!"));
        return false;
    }
    auto* sqlTab = dynamic_cast<otb::SQLiteTable*>(mOtbRAT.GetPointer());
    if (sqlTab == nullptr)
    {
        return true;
    }
    // Set before the connection is opened, since the mode applies to the opening; a selection pass
    // only reads.
    sqlTab->SetOpenReadOnly(true);
    if (!sqlTab->openConnection())
    {
        return true;
    }
    if (!sqlTab->PopulateTableAdmin())
    {
        // The flag is still false here and callers act on it alone, so the connection has to be
        // closed on the spot.
        sqlTab->CloseTable(false);
        nmLogNow(mLogger, NMLogger::NM_LOG_ERROR,
                 QStringLiteral("ImageLayer::selectionChanged(): Failed to open SQL RAT!"));
        return false;
    }
    opened = true;
    return true;
}

// With an index-mapped legend on a numeric column this reads the record's value from the table, so
// it must run between openRATForReading and the closing of the table. Without index mapping the
// row number alone addresses the entry and the table is not read.
void NMImageLayer::setSelectionEntry(NMVtkLookupTable* lut, int row, int colidx, bool textColumn,
                                     const double* rgba) const
{
    if (mUseIdxMap)
    {
        // an index-mapped legend registers a record under its value, or its number for text
        const double key = textColumn || colidx < 0 ? row : mOtbRAT->GetDblValue(colidx, row);
        lut->SetMappedTableValue(row, key, rgba[0], rgba[1], rgba[2], rgba[3]);
    }
    else
    {
        lut->SetTableValue(row, rgba[0], rgba[1], rgba[2], rgba[3]);
    }
}

// Rebuilds the overlay's colours, the selection's bounding box and the row count from newSel
// alone; oldSel is only passed on to the base class. Without a readable table it returns before
// anything changes, and the base class is not told either.
void NMImageLayer::selectionChanged(const QItemSelection& newSel, const QItemSelection& oldSel)
{
    bool opened = false;
    if (!openRATForReading(opened))
    {
        return;
    }

    if (mHasSelBox)
    {
        // Minimum and maximum start swapped so that the first selected record replaces both. With
        // an image from x = 0 to 100 the box starts at 100 and 0; a record from 20 to 30 gives
        // min(100, 20) = 20 and max(0, 30) = 30. With nothing selected the box stays inverted.
        const double inverted[6] = {mBBox[1], mBBox[0], mBBox[3], mBBox[2], mBBox[5], mBBox[4]};
        std::copy(inverted, inverted + 6, mSelBBox);
    }
    else
    {
        std::copy(mBBox, mBBox + 6, mSelBBox);
    }

    const long long n = getNumTableRecords();
    const int colidx = mOtbRAT->ColumnExists(mLegendValueField.toStdString());
    // The column is looked up twice because the two indexes belong to different objects: colidx
    // addresses the table's own columns, while the type is asked through the layer's column index.
    // A negative colidx makes setSelectionEntry fall back to the row number.
    const bool textColumn = getColumnType(getColumnIndex(mLegendValueField)) == QVariant::String;

    auto lut = vtkSmartPointer<NMVtkLookupTable>::New();
    lut->SetNumberOfTableValues(n);
    const double c[4] = {mClrSelection.redF(), mClrSelection.greenF(), mClrSelection.blueF(), mClrSelection.alphaF()};
    auto setEntry = [&](int r, const double* rgba) { setSelectionEntry(lut, r, colidx, textColumn, rgba); };
    // Every record starts with alpha 0, so the layer below shows through wherever a record is not
    // selected.
    const double clear[4] = {0, 0, 0, 0};
    for (long long r = 0; r < n; ++r)
    {
        setEntry(static_cast<int>(r), clear);
    }

    long long count = 0;
    const double ulx = mUpperLeftCorner[0];
    const double uly = mUpperLeftCorner[1];
    const double sx = mSignedSpacing[0];
    const double sy = mSignedSpacing[1];
    for (const QItemSelectionRange& range : newSel)
    {
        const int top = range.top();
        const int bottom = range.bottom();
        if (bottom < top)
        {
            continue;
        }
        for (int r = top; r <= bottom; ++r)
        {
            if (r < n)
            {
                setEntry(r, c);
            }
            if (mHasSelBox)
            {
                // The four columns hold pixel columns and rows, which the spacing turns into map
                // coordinates from the upper left corner. The far edge needs one pixel more: with
                // ulx = 1000 and sx = 10, minX = 2 and maxX = 4 give 1020 to 1050. As sy is
                // negative for a north-up image, maxY yields the lower edge: with uly = 500 and sy
                // = -10, minY = 1 and maxY = 3 give 460 to 490.
                const double minX = static_cast<double>(mOtbRAT->GetIntValue("minX", r));
                const double maxY = static_cast<double>(mOtbRAT->GetIntValue("maxY", r));
                const double maxX = static_cast<double>(mOtbRAT->GetIntValue("maxX", r));
                const double minY = static_cast<double>(mOtbRAT->GetIntValue("minY", r));
                mSelBBox[0] = std::min(mSelBBox[0], minX * sx + ulx);
                mSelBBox[1] = std::max(mSelBBox[1], maxX * sx + ulx + sx);
                mSelBBox[2] = std::min(mSelBBox[2], (uly + sy) + maxY * sy);
                mSelBBox[3] = std::max(mSelBBox[3], minY * sy + uly);
                mSelBBox[4] = std::min(mSelBBox[4], 0.0);
                mSelBBox[5] = std::max(mSelBBox[5], 0.0);
            }
        }
        // Both ends of a range belong to it, so rows 3 to 5 count as three.
        count += bottom - top + 1;
    }
    // The last read of a table value is behind us, and only a connection opened by this pass is
    // closed.
    if (opened)
    {
        dynamic_cast<otb::SQLiteTable*>(mOtbRAT.GetPointer())->CloseTable(false);
    }

    if (mImgSelSlice != nullptr)
    {
        mImgSelSlice->SetVisibility(count != 0 ? 1 : 0);
    }
    if (mUseIdxMap)
    {
        lut->SetIndexedLookup(0);
        lut->SetUseIndexMapping(true);
        lut->SetNumberOfColors(n);
    }
    else
    {
        // The range 0 to n - 1 makes pixel value r pick entry r; five records give 0 to 4. The
        // lower limit of zero keeps the range valid for a table without records.
        lut->SetTableRange(0, static_cast<double>(std::max<long long>(n - 1, 0)));
    }
    if (mImgSelProperty != nullptr)
    {
        // Makes the property use the range of the table itself; otherwise its window and level
        // settings would decide which entry a pixel gets.
        mImgSelProperty->SetUseLookupTableScalarRange(1);
        mImgSelProperty->SetLookupTable(lut);
    }
    if (mImgSelMapper != nullptr)
    {
        mImgSelMapper->Update();
    }

    NMLayer::selectionChanged(newSel, oldSel);
    // Set after the base class has handled the change and before the signals go out, so this count
    // is the one that listeners find.
    mNumSelRows = count;
    emit visibilityChanged(this);
    emit legendChanged(this);
}

// Recolours the selected records in the overlay's existing lookup table and leaves the other
// entries alone, so no rebuild is needed. The rows come from the selection model's current
// selection. If no such table is installed yet, there is nothing to recolour.
void NMImageLayer::updateSelectionColor()
{
    bool opened = false;
    if (!openRATForReading(opened))
    {
        return;
    }
    const int colidx = mOtbRAT->ColumnExists(mLegendValueField.toStdString());
    const bool textColumn = getColumnType(getColumnIndex(mLegendValueField)) == QVariant::String;
    auto* lut = mImgSelProperty != nullptr ? NMVtkLookupTable::SafeDownCast(mImgSelProperty->GetLookupTable())
                                           : nullptr;
    if (lut != nullptr && mSelectionModel != nullptr)
    {
        const double c[4] = {mClrSelection.redF(), mClrSelection.greenF(), mClrSelection.blueF(),
                             mClrSelection.alphaF()};
        for (const QItemSelectionRange& range : mSelectionModel->selection())
        {
            for (int r = range.top(); r <= range.bottom(); ++r)
            {
                setSelectionEntry(lut, r, colidx, textColumn, c);
            }
        }
    }
    if (opened)
    {
        dynamic_cast<otb::SQLiteTable*>(mOtbRAT.GetPointer())->CloseTable(false);
    }
    if (mImgSelMapper != nullptr)
    {
        mImgSelMapper->Update();
    }
}

// Writes the attribute table into the image file and calls the base class only once that has
// worked. A layer without a table goes to the base class directly.
void NMImageLayer::writeDataSet()
{
    if (mFileName.isEmpty())
    {
        nmLogNow(mLogger, NMLogger::NM_LOG_ERROR, QStringLiteral("NMImageLayer: No valid file name set! Abort!"));
        return;
    }
    if (mOtbRAT.IsNull())
    {
        NMLayer::writeDataSet();
        return;
    }
    auto* sqlTab = dynamic_cast<otb::SQLiteTable*>(mOtbRAT.GetPointer());
    if (sqlTab != nullptr)
    {
        sqlTab->SetUseSharedCache(true);
        // Read-only is enough for the database, because its values are only the source here; what
        // gets written is the image file.
        sqlTab->SetOpenReadOnly(true);
        if (!sqlTab->openConnection())
        {
            // without the table's data nothing sound can be written
            nmLogNow(mLogger, NMLogger::NM_LOG_ERROR,
                     QStringLiteral("NMImageLayer: Failed accessing database table: ")
                         + QString::fromStdString(sqlTab->getLastLogMsg()) + QStringLiteral("!"));
            return;
        }
        if (!sqlTab->PopulateTableAdmin())
        {
            sqlTab->CloseTable(false);
            nmLogNow(mLogger, NMLogger::NM_LOG_ERROR,
                     QStringLiteral("NMImageLayer: Failed accessing database table: ")
                         + QString::fromStdString(sqlTab->getLastLogMsg()) + QStringLiteral("!"));
            return;
        }
    }
    const unsigned int band = static_cast<unsigned int>(mOtbRAT->GetBandNumber());
    auto gio = otb::GDALRATImageIO::New();
    // Kept in a variable because constData points into this array, which has to outlive the calls
    // below.
    const QByteArray fn = mFileName.toUtf8();
    gio->SetFileName(fn.constData());
    bool written = false;
    if (gio->CanWriteFile(fn.constData()))
    {
        written = gio->WriteRAT(mOtbRAT, band);
        // some drivers leave out what the disk has no room for without saying so
        try
        {
            // Finishing is a separate step that can still fail after WriteRAT has reported
            // success, so an exception here takes that success back.
            gio->FinishWriting();
        }
        catch (const itk::ExceptionObject& e)
        {
            nmLogNow(mLogger, NMLogger::NM_LOG_ERROR,
                     QStringLiteral("NMImageLayer: ") + QString::fromStdString(e.GetDescription()));
            written = false;
        }
    }
    // Closed before the result is looked at, so the failure return below cannot leave the
    // connection open.
    if (sqlTab != nullptr)
    {
        sqlTab->CloseTable(false);
    }
    if (!written)
    {
        nmLogNow(mLogger, NMLogger::NM_LOG_ERROR, QStringLiteral("NMImageLayer: Couldn't update the RAT!"));
        return;
    }
    // the edits are kept as unsaved until they are in the file
    NMLayer::writeDataSet();
}
