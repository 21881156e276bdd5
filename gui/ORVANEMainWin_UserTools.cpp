// User tool bars, user models and user tools. Until they are built no tool bar, user model or
// tool is created, and the window's context menu is the plain one of its docks and bars.
#include <QMenu>

#include "ORVANEMainWin.h"

QMenu* ORVANEMainWin::createPopupMenu()
{
    return QMainWindow::createPopupMenu();
}

void ORVANEMainWin::addUserToolBar()
{
}

void ORVANEMainWin::createUserToolBar(const QString& /*tbname*/, const QByteArray& /*ba*/)
{
}

void ORVANEMainWin::updateLastToolBar()
{
}

void ORVANEMainWin::removeUserToolBar()
{
}

void ORVANEMainWin::scanUserModels()
{
}

void ORVANEMainWin::loadUserModelTool(const QString& /*modelPath*/, const QString& /*userModel*/,
                                      const QString& /*toolBarName*/)
{
}

void ORVANEMainWin::addUserModelToolToToolBar()
{
}

void ORVANEMainWin::removeUserTool(NMAbstractAction* /*act*/)
{
}

void ORVANEMainWin::executeUserModel()
{
}

void ORVANEMainWin::selectUserTool(bool /*toggled*/)
{
}

void ORVANEMainWin::displayUserModelOutput()
{
}

void ORVANEMainWin::updateUserModelTriggerParameters(NMAbstractAction* /*uact*/)
{
}

void ORVANEMainWin::processUserPickAction(long long /*cellId*/, bool /*bSelection*/)
{
}

const NMAbstractAction* ORVANEMainWin::getUserTool(const QString& name) const
{
    return mUserActions.value(name, nullptr);
}

QStringList ORVANEMainWin::getUserToolsList() const
{
    // the map's keys are in ascending text order
    return mUserActions.keys();
}

// no user model is listed until the user models are scanned
QString ORVANEMainWin::getUserModelPath(const QString& /*model*/) const
{
    return QString();
}
