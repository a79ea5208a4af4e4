#pragma once
// Text in a picture drawn without a window: Qt's font database needs a QGuiApplication, which
// the runner and the Python module do not have. While one of these lives, there is one, on the
// offscreen platform, which needs no display.

#include <QCoreApplication>
#include <QGuiApplication>
#include <QString>
#include <optional>

namespace vandro {

class FontsForDrawing {
  public:
    /// Makes the application unless there is one already (the window's, a test's).
    FontsForDrawing() {
        if (QCoreApplication::instance() != nullptr) return;
        previousHandler_ = qInstallMessageHandler(DropRuntimeFolderWarning);
        app_.emplace(argc_, argv_);
    }
    ~FontsForDrawing() {
        if (!app_) return;
        app_.reset();
        qInstallMessageHandler(previousHandler_);
    }
    FontsForDrawing(const FontsForDrawing&) = delete;
    FontsForDrawing& operator=(const FontsForDrawing&) = delete;

  private:
    // Batch jobs often run without a runtime folder, which Qt warns about as it starts; the
    // drawing needs none.
    static void DropRuntimeFolderWarning(QtMsgType type, const QMessageLogContext& context,
                                         const QString& message) {
        if (message.startsWith("QStandardPaths: XDG_RUNTIME_DIR")) return;
        if (previousHandler_ != nullptr) previousHandler_(type, context, message);
    }

    static inline QtMessageHandler previousHandler_ = nullptr;
    char name_[7] = "vandro";
    char platformOption_[10] = "-platform";
    char platform_[10] = "offscreen";
    char* argv_[4] = {name_, platformOption_, platform_, nullptr};
    int argc_ = 3;  // QGuiApplication keeps a reference to it: declared before the application
    std::optional<QGuiApplication> app_;
};

}  // namespace vandro
