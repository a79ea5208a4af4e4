// The program entry: builds the process-wide state and the window, then runs the message loop
// until EXIT PROG or the window is closed.

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QIcon>
#include <QScreen>
#include <filesystem>

#include "control/frame_loop.h"
#include "model/random_generator.h"
#include "model/scene.h"
#include "platform/message_box_reporter.h"
#include "ui/qt_file_chooser.h"
#include "ui/vandro_unit.h"

namespace {

// The help text installed with the program: share/vandro beside the folder of the executable,
// which holds in the build tree as in an installed tree.
std::filesystem::path ShippedHelpText() {
    const QString path = QDir(QCoreApplication::applicationDirPath())
                             .filePath(QStringLiteral("../share/vandro/") +
                                       QString::fromLatin1(vandro::kHelpFileName));
    return std::filesystem::path(QDir::cleanPath(path).toStdString());
}

std::optional<std::string> FileFromCommandLine(const QApplication& app) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Pedestrians steered by feedback loops."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("file"),
                                 QStringLiteral("A parameter file (.per) to open at start."),
                                 QStringLiteral("[FILE.per]"));
    parser.process(app);
    const QStringList files = parser.positionalArguments();
    if (files.isEmpty()) return std::nullopt;
    return QFileInfo(files.first()).absoluteFilePath().toStdString();
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vandro"));
    QApplication::setApplicationVersion(QStringLiteral(VANDRO_VERSION));
    // The installed desktop entry and icon are both named "vandro": the desktop finds the
    // entry by this name, and the icon theme holds the icon once the package is installed.
    QApplication::setDesktopFileName(QStringLiteral("vandro"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("vandro")));

    // The one scene of the process: its table, used count and generator, seeded from the clock.
    vandro::Scene scene(vandro::RandomGenerator::FromClock());
    vandro::MessageBoxReporter errors;
    vandro::QtFileChooser chooser;
    vandro::SteadyFrameClock clock;
    vandro::WindowServices services{chooser,
                                    errors,
                                    clock,
                                    std::filesystem::current_path(),
                                    ShippedHelpText(),
                                    FileFromCommandLine(app)};

    vandro::TFmVandro window(scene, std::move(services));
    errors.SetParent(&window);
    chooser.SetParent(&window);
    // Sized to the screen first, for desktops whose window manager does not maximise.
    window.setGeometry(window.screen()->availableGeometry());
    window.showMaximized();
    return QApplication::exec();
}
