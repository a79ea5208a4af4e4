#pragma once
// Dragging in the arena while the editor is open: a person's circle moves the person's start,
// a destination ring moves the destination. The person under the press becomes the person the
// editor shows, and the values go through the editor's boxes, which show them and make each
// drag one undo step.

#include <QObject>
#include <QPoint>
#include <functional>
#include <optional>

#include "model/person_table.h"

namespace vandro {

class ArenaView;
class ErrorReporter;
class ParamEditPanel;

/// What a press in the arena takes hold of.
struct ArenaGrab {
    enum class Part { Person, Destination };
    Part part;
    int person;
};

/// Pixels beyond a person's circle within which a press takes the person rather than a
/// destination ring under it: its pen. In the start view a person is taken within 6 pixels.
inline constexpr int kPersonGrabMargin = 1;
/// Pixels beyond a destination ring within which a press takes the ring: 13 in the start view.
inline constexpr int kRingGrabMargin = 3;

/// The grab of a press at `pixel` on `view`, which draws `table`: the person nearest the press
/// when the press is on its circle; else the destination ring nearest it of an Active person
/// that seeks its destination; else the person nearest it within the 10 pixels of a click;
/// else nothing.
std::optional<ArenaGrab> GrabAt(const ArenaView& view, const PersonTable& table, QPoint pixel);

class ArenaDrag : public QObject {
    Q_OBJECT

  public:
    /// `stopped` tells whether the run is stopped: a person dragged then stands where it is
    /// dropped, not only starts there.
    ArenaDrag(const ArenaView& view, const PersonTable& table, ParamEditPanel& editor,
              ErrorReporter& reporter, std::function<bool()> stopped, QObject* parent = nullptr);

    /// The mouse's left button went down, moved, and went up at `pixel` (client pixels).
    /// A press with the editor open takes hold of the person or the destination ring under
    /// it, shows that person in the editor and returns it; otherwise it returns nothing.
    std::optional<int> Press(QPoint pixel);
    void Move(QPoint pixel);
    void Release(QPoint pixel);

  private:
    struct Held {
        ArenaGrab grab;
        QPoint pressPixel;
        double startX;  ///< world units: where the grabbed thing was at the press
        double startY;
        int number;  ///< each drag's own, so that two drags are two undo steps
    };

    const ArenaView& view_;
    const PersonTable& table_;
    ParamEditPanel& editor_;
    ErrorReporter& reporter_;
    std::function<bool()> stopped_;
    std::optional<Held> grab_;
    int drags_ = 0;
};

}  // namespace vandro
