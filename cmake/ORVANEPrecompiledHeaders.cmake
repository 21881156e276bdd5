# Precompiled headers: the third-party headers a group of units shares are parsed once for the
# group, not once per unit (parsing them was more than half of a test unit's compile time). Only
# headers of the installed libraries, which change with a Debian upgrade and not with our own code.
# GCC uses a precompiled header only where the unit is compiled with the same -D flags as far as
# the header reads them, and otherwise parses it again in silence; CMake adds -Winvalid-pch to every
# unit that uses one, so that such a unit warns.
include_guard(GLOBAL)

# orvane_precompile_headers(<target> <group>...)
# Precompiles the headers of the named groups for <target>: STD (the standard library), QT_CORE,
# QT_WIDGETS (Qt Gui, Widgets and SQL), ITK (ITK's and OTB's image and process classes) and TEST
# (GoogleTest and Qt's signal spy).
function(orvane_precompile_headers target)
  set(group_STD <algorithm> <cmath> <fstream> <functional> <map> <memory> <set> <string> <vector>)
  set(group_QT_CORE
    <QCoreApplication> <QDateTime> <QDir> <QFile> <QMap> <QObject> <QProcess> <QSharedPointer>
    <QString> <QStringList> <QTemporaryDir> <QVariant>)
  set(group_QT_WIDGETS
    <QAction> <QApplication> <QColor> <QColorDialog> <QComboBox> <QDialog> <QFont> <QIcon>
    <QItemSelection> <QLabel> <QLineEdit> <QMainWindow> <QMenu> <QMessageBox> <QPushButton>
    <QSqlDatabase> <QSqlQuery> <QSqlTableModel> <QStandardItemModel> <QWidget>)
  set(group_ITK
    <itkCommand.h> <itkImageRegionConstIterator.h> <itkImageRegionIterator.h>
    <itkImageToImageFilter.h> <itkProcessObject.h> <otbImage.h> <otbImageIOBase.h>)
  set(group_TEST <gtest/gtest.h> <QSignalSpy>)
  set(headers)
  foreach(group ${ARGN})
    if(NOT DEFINED group_${group})
      message(FATAL_ERROR "orvane_precompile_headers(${target}): no group of headers named '${group}'")
    endif()
    list(APPEND headers ${group_${group}})
  endforeach()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()
