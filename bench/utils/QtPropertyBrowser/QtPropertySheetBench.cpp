// Property sheets as the component editor builds them: one variant manager and one variant
// editor factory per row, bound in one browser, with the row types of a component (integers,
// unsigned integers with a range, doubles, enumerations, texts, string lists, booleans). Each
// iteration builds a shown sheet, lets it lay out, and destroys it. Beside it, in the same run,
// the same editor widgets in a plain QFormLayout, which is what a hand-written form costs.
// Goals: a tree sheet of 40 rows in under 100 ms; 2,000 group-box rows in at most 15 times the
// time of 200.
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "QtGroupBoxPropertyBrowser.h"
#include "QtMetaEnumProvider.h"
#include "QtTreePropertyBrowser.h"
#include "QtVariantEditorFactory.h"

namespace
{
const int kRowKinds = 7;

//! One sheet: the browser and a manager and a factory per row, destroyed as the component
//! editor destroys them (the browser first, then the pairs).
template <class Browser>
class Sheet
{
public:
    explicit Sheet(int rows)
    {
        for (int row = 0; row < rows; ++row)
        {
            auto manager = std::make_unique<QtVariantPropertyManager>();
            auto factory = std::make_unique<QtVariantEditorFactory>();
            mBrowser->setFactoryForManager(manager.get(), factory.get());
            mBrowser->addProperty(addRow(manager.get(), row));
            mManagers.push_back(std::move(manager));
            mFactories.push_back(std::move(factory));
        }
        mBrowser->show();
        QCoreApplication::processEvents();
    }

    ~Sheet()
    {
        mBrowser.reset();
        mFactories.clear();
        mManagers.clear();
    }

private:
    static QtVariantProperty* addRow(QtVariantPropertyManager* manager, int row)
    {
        const QString name = QStringLiteral("Parameter%1").arg(row);
        QtVariantProperty* p = nullptr;
        switch (row % kRowKinds)
        {
        case 0:
            p = manager->addProperty(QMetaType::Int, name);
            p->setValue(row);
            break;
        case 1:
            p = manager->addProperty(QMetaType::Int, name);
            p->setAttribute(QStringLiteral("minimum"), 0);
            p->setAttribute(QStringLiteral("maximum"), 2147483647);
            p->setValue(row);
            break;
        case 2:
            p = manager->addProperty(QMetaType::Double, name);
            p->setValue(row * 0.5);
            break;
        case 3:
            p = manager->addProperty(QtVariantPropertyManager::enumTypeId(), name);
            p->setAttribute(QStringLiteral("enumNames"), QStringList({"uchar", "short", "int", "float", "double"}));
            p->setValue(row % 5);
            break;
        case 4:
            p = manager->addProperty(QMetaType::QString, name);
            p->setValue(QStringLiteral("/data/input_%1.tif").arg(row));
            break;
        case 5:
            p = manager->addProperty(QMetaType::QStringList, name);
            p->setValue(QStringList({"{", "{a}", "{b}", "}"}));
            break;
        default:
            p = manager->addProperty(QMetaType::Bool, name);
            p->setValue(row % 2 == 0);
            break;
        }
        p->setToolTip(QMetaType::typeName(p->valueType()));
        return p;
    }

    std::vector<std::unique_ptr<QtVariantPropertyManager>> mManagers;
    std::vector<std::unique_ptr<QtVariantEditorFactory>> mFactories;
    std::unique_ptr<Browser> mBrowser = std::make_unique<Browser>();
};

//! The same editors, made by hand in a form layout.
class PlainForm
{
public:
    explicit PlainForm(int rows)
    {
        auto* layout = new QFormLayout(mForm.get());
        for (int row = 0; row < rows; ++row)
        {
            layout->addRow(QStringLiteral("Parameter%1").arg(row), editor(row));
        }
        mForm->show();
        QCoreApplication::processEvents();
    }

private:
    static QWidget* editor(int row)
    {
        switch (row % kRowKinds)
        {
        case 0:
        case 1:
        {
            auto* spin = new QSpinBox;
            spin->setRange(row % kRowKinds == 0 ? -2147483647 : 0, 2147483647);
            spin->setValue(row);
            return spin;
        }
        case 2:
        {
            auto* spin = new QDoubleSpinBox;
            spin->setRange(-2147483647.0, 2147483647.0);
            spin->setValue(row * 0.5);
            return spin;
        }
        case 3:
        {
            auto* box = new QComboBox;
            box->addItems({"uchar", "short", "int", "float", "double"});
            box->setCurrentIndex(row % 5);
            return box;
        }
        case 4:
        {
            auto* text = new QWidget;
            auto* layout = new QHBoxLayout(text);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(new QPushButton(QStringLiteral("...")));
            layout->addWidget(new QLineEdit(QStringLiteral("/data/input_%1.tif").arg(row)));
            return text;
        }
        case 5:
            return new QWidget;
        default:
        {
            auto* check = new QCheckBox;
            check->setChecked(row % 2 == 0);
            return check;
        }
        }
    }

    std::unique_ptr<QWidget> mForm = std::make_unique<QWidget>();
};

template <class Build>
void measure(benchmark::State& state, Build build)
{
    const int rows = static_cast<int>(state.range(0));
    double seconds = 0.0;
    for (auto _ : state)
    {
        QElapsedTimer timer;
        timer.start();
        {
            const auto built = build(rows);
            benchmark::DoNotOptimize(&built);
        }
        const double elapsed = timer.nsecsElapsed() * 1e-9;
        state.SetIterationTime(elapsed);
        seconds += elapsed;
    }
    state.counters["rows"] = rows;
    state.counters["us_per_row"] = seconds * 1e6 / (static_cast<double>(state.iterations()) * rows);
}

void BM_TreeSheet(benchmark::State& state)
{
    measure(state, [](int rows) { return std::make_unique<Sheet<QtTreePropertyBrowser>>(rows); });
}

void BM_GroupBoxSheet(benchmark::State& state)
{
    measure(state, [](int rows) { return std::make_unique<Sheet<QtGroupBoxPropertyBrowser>>(rows); });
}

void BM_PlainForm(benchmark::State& state)
{
    measure(state, [](int rows) { return std::make_unique<PlainForm>(rows); });
}

//! The language and country tables, built on the first locale property of the program.
void BM_LocaleTablesFirstUse(benchmark::State& state)
{
    for (auto _ : state)
    {
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(metaEnumProvider());
        state.SetIterationTime(timer.nsecsElapsed() * 1e-9);
    }
}

BENCHMARK(BM_LocaleTablesFirstUse)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeSheet)->Arg(40)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainForm)->Arg(40)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupBoxSheet)->Arg(200)->Arg(2000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainForm)->Arg(200)->Arg(2000)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
