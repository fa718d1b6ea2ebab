#include "KyWebEngineView.h"

#include "KyBrowserRules.h"
#include "KyWebEngineModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibrary>
#include <QOpenGLContext>

// Qt's own setter of the context every OpenGL context of the process shares with (Qt::AA_ShareOpenGLContexts
// makes one as the application starts; set before the engine loads, it is made here instead).
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace {

const KyWebEngineHooks& hooks()
{
    static const KyWebEngineHooks rules{&KyBrowserRules::pageMayLoad, &KyBrowserRules::wrapScript,
                                        &KyBrowserRules::unwrapScriptAnswer};
    return rules;
}

// The context the engine's drawing shares with the window's: the engine expects it to exist when
// it loads, as it does when the application is made with Qt::AA_ShareOpenGLContexts; making it
// there would load the OpenGL driver at every start.
void makeSharedContext()
{
    if (QOpenGLContext::globalShareContext()) return;
    auto* context = new QOpenGLContext(qApp);
    context->setFormat(QSurfaceFormat::defaultFormat());
    if (context->create())
        qt_gl_set_global_share_context(context);
    else
        delete context;
}

// The module's entry point, loaded once; null with the reason when the module cannot be loaded.
KyWebEngineMakeView loadModule(const QString& modulePath, QString& error)
{
    static KyWebEngineMakeView entry = nullptr;
    static QString failure;
    static bool tried = false;
    if (!tried) {
        tried = true;
        const QString path = !modulePath.isEmpty()
                                 ? modulePath
                                 : QDir(QCoreApplication::applicationDirPath())
                                       .filePath(QString::fromLatin1(KyWebEngineModuleName));
        if (!QFileInfo::exists(path)) {
            failure = QStringLiteral("the web engine module %1 is missing").arg(path);
        } else {
            makeSharedContext();
            // Never unloaded: the engine keeps threads and a process of its own until the program ends.
            QLibrary module(path);
            module.setLoadHints(QLibrary::PreventUnloadHint);
            if (module.load())
                entry = reinterpret_cast<KyWebEngineMakeView>(module.resolve(KyWebEngineMakeViewName));
            if (!entry)
                failure = QStringLiteral("the web engine module could not be loaded (%1)").arg(module.errorString());
        }
    }
    error = failure;
    return entry;
}

}  // namespace

namespace KyWebEngineView {

void prepareApplication()
{
    // The engine refuses to run sandboxed as root; /proc/self belongs to the process's user.
    if (QFileInfo(QStringLiteral("/proc/self")).ownerId() == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        if (!flags.contains("--no-sandbox")) qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (flags + " --no-sandbox").trimmed());
    }
}

QString unavailableReason()
{
    const QString platform = QGuiApplication::platformName();
    // Platforms without a window system give the engine nothing to draw into.
    if (platform == QLatin1String("minimal") || platform == QLatin1String("vnc"))
        return QStringLiteral("the display platform \"%1\" has no web engine").arg(platform);
    if (qEnvironmentVariableIsSet("QM_NO_WEB_ENGINE")) return QStringLiteral("the web engine is switched off");
    return {};
}

void install(const QString& modulePath)
{
    prepareApplication();
    KySetWebViewMaker([modulePath](QWidget* parent, QString& error) -> std::unique_ptr<KyWebView> {
        error = unavailableReason();
        if (!error.isEmpty()) return nullptr;
        const KyWebEngineMakeView make = loadModule(modulePath, error);
        if (!make) return nullptr;
        return std::unique_ptr<KyWebView>(make(parent, &hooks()));
    });
}

}  // namespace KyWebEngineView
