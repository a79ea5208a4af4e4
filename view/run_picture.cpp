/*
 * Keeps a drawing of a headless run up to date and hands it out as an image or PNG bytes.
 * DrawSetUp passes the image size to the view and draws the whole scene; after that the view
 * follows the steps as an observer. Fills and legend are painted only when a picture is asked for.
 */
#include "view/run_picture.h"

#include <QBuffer>
#include <QPainter>

#include "view/colour_legend.h"

namespace vandro {

std::vector<QRgb> PictureColours(const RunPictureOptions& options) {
    std::vector<QRgb> colours = ArenaColours();
    if (options.colourBy != ColourSignal::None) {
        // FillOf picks its colours from these same levels, so no fill falls outside the list.
        for (const MapColour& c : ColourLevels(InfoOf(options.colourBy).map)) {
            colours.push_back(qRgb(c.red, c.green, c.blue));
        }
    }
    return colours;
}

RunPicture::RunPicture(const Scene& scene, const RunPictureOptions& options)
    : table_(scene.table),
      view_(scene.table),
      colouring_(scene.table, signals_),
      size_(options.size) {
    if (options.colourBy != ColourSignal::None) fonts_.emplace();
    view_.SetTrailsOn(options.trailsOn);
    view_.ShowLayout(&scene.layout);
    colouring_.SetSignal(options.colourBy);
    colouring_.SetRange(options.colourRange);
    observers_.Add(view_);
    // Added ahead of colouring_, whose AfterMove reads signals_.Of(i) for the person that moved.
    observers_.Add(signals_);
    observers_.Add(colouring_);
}

void RunPicture::DrawSetUp() {
    signals_.Clear();
    // Without this, a RunSoFar span would still include values seen before the set-up.
    colouring_.Restart();
    // As the window first shows the scene: a parameter file's in the start view, a larger one
    // whole.
    view_.SetViewport(StartViewport(table_));
    view_.DrawScene(size_);
}

QImage RunPicture::Image() const {
    if (!colouring_.On()) return view_.Image();
    // A deep copy keeps the view's own image uncoloured for the steps still to be drawn on it.
    QImage picture = view_.Image().copy();
    QPainter painter(&picture);
    PaintSignalFills(painter, view_, colouring_);
    // The runner's picture has no buttons: its whole column is the legend's.
    PaintColourLegend(painter, LayOutLegend(picture.size(), 8, painter.fontMetrics()), colouring_);
    return picture;
}

QByteArray RunPicture::EncodePng() const {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A failed save may leave partial data in the buffer, so an empty array is returned instead of
    // bytes.
    if (!Image().save(&buffer, "PNG")) return {};
    return bytes;
}

}  // namespace vandro
