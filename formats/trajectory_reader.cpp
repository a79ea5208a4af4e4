/*
 * Opens a recorded trajectory and hands it out frame by frame, as lists of persons with positions
 * in metres. OpenTrajectory picks the reader by the file's name; the constructor then checks the
 * format and fills `facts_`, so a file of the wrong form fails before a frame is asked for. Both
 * readers stay one row ahead, because a frame ends only where a row of another frame, or the end
 * of the data, is met. SQLite and geometry errors are rethrown as TrajectoryFileError.
 */
#include "formats/trajectory_reader.h"

#include <sys/stat.h>

#include <array>
#include <charconv>
#include <cstring>
#include <fstream>
#include <map>

#include "base/message_text.h"
#include "formats/run_records.h"
#include "formats/sqlite_database.h"

namespace vandro {
namespace {

// ---- .npy ----

struct NpyLayout {
    std::size_t headerBytes = 0;
    std::size_t rowBytes = 0;
    std::uint64_t rows = 0;
    std::map<std::string, std::pair<std::string, std::size_t>> fields;  ///< type, offset
};

[[noreturn]] void NotAnArray(const std::string& why) {
    throw TrajectoryFileError("not a trajectory array: " + why);
}

// Reads the header's dictionary, as NumPy writes it for a one-dimensional structured array:
// {'descr': [('frame', '<i8'), ...], 'fortran_order': False, 'shape': (N,), }.
NpyLayout ParseNpyHeader(std::ifstream& in) {
    std::array<char, 10> start{};
    if (!in.read(start.data(), 8) || std::memcmp(start.data(), "\x93NUMPY", 6) != 0) {
        NotAnArray("no NumPy header");
    }
    const int major = static_cast<unsigned char>(start[6]);
    std::size_t lengthBytes = major == 1 ? 2 : 4;
    if (major < 1 || major > 3) NotAnArray("NumPy format version " + std::to_string(major));
    std::array<unsigned char, 4> length{};
    if (!in.read(reinterpret_cast<char*>(length.data()),
                 static_cast<std::streamsize>(lengthBytes))) {
        NotAnArray("a cut header");
    }
    std::size_t dictBytes = 0;
    // The length is little-endian, so its bytes are taken from the last to the first: 0x76 0x00
    // gives 0 * 256 + 118 = 118, and `headerBytes` is then 8 + 2 + 118 = 128.
    for (std::size_t k = lengthBytes; k-- > 0;) dictBytes = dictBytes * 256 + length[k];
    if (dictBytes > (1u << 20)) NotAnArray("a header of " + std::to_string(dictBytes) + " bytes");
    std::string dict(dictBytes, '\0');
    if (!in.read(dict.data(), static_cast<std::streamsize>(dictBytes))) NotAnArray("a cut header");

    NpyLayout layout;
    layout.headerBytes = 8 + lengthBytes + dictBytes;
    if (dict.find("'fortran_order': False") == std::string::npos) {
        NotAnArray("not in C order");
    }
    const std::size_t descr = dict.find("'descr': [");
    if (descr == std::string::npos) NotAnArray("not an array of records (fields by name)");
    std::size_t at = descr + 10;
    while (true) {
        const std::size_t open = dict.find('(', at);
        const std::size_t close = dict.find(')', at);
        const std::size_t end = dict.find(']', at);
        // The list ends when its ']' comes before the next '(', such as the one that opens the
        // shape.
        if (open == std::string::npos || close == std::string::npos || end < open) break;
        const std::string entry = dict.substr(open + 1, close - open - 1);  // 'name', '<f4'
        std::vector<std::string> quoted;
        for (std::size_t q = entry.find('\''); q != std::string::npos;) {
            const std::size_t q2 = entry.find('\'', q + 1);
            if (q2 == std::string::npos) NotAnArray("a field it cannot read");
            quoted.push_back(entry.substr(q + 1, q2 - q - 1));
            q = entry.find('\'', q2 + 1);
        }
        // A field with a shape of its own, as in ('v', '<f4', (2,)), is cut at the inner ')' and
        // so still holds a '('. It is refused, because its size is not that of its type.
        if (quoted.size() != 2 || entry.find('(') != std::string::npos) {
            NotAnArray("a field that is not a plain value");
        }
        const std::string& type = quoted[1];
        std::size_t bytes = 0;
        // The size follows the byte order and kind characters: "<f4" gives 4. The min keeps the
        // start within a type shorter than 2, which the length check then refuses.
        const auto [last, error] = std::from_chars(
            type.data() + std::min<std::size_t>(2, type.size()), type.data() + type.size(), bytes);
        if (type.size() < 3 || error != std::errc{} || last != type.data() + type.size()) {
            NotAnArray("a field of type " + Quoted(type));
        }
        // A field's offset is the sum of the sizes before it: with frame <i8, person <i4, x <f4
        // and y <f4 the offsets are 0, 8, 12 and 16, and a row takes 20 bytes.
        layout.fields[quoted[0]] = {type, layout.rowBytes};
        layout.rowBytes += bytes;
        at = close + 1;
    }
    const std::size_t shape = dict.find("'shape': (");
    if (shape == std::string::npos) NotAnArray("no shape");
    const std::size_t shapeEnd = dict.find(')', shape);
    const std::string dims = dict.substr(shape + 10, shapeEnd - shape - 10);  // "N," for 1-D
    const auto [last, error] = std::from_chars(dims.data(), dims.data() + dims.size(), layout.rows);
    // A one-dimensional shape leaves exactly "," after the number: "300," passes, while "300, 4"
    // leaves ", 4" and is refused.
    if (error != std::errc{} || std::string(last, dims.data() + dims.size()) != ",") {
        NotAnArray("of shape (" + dims + "), not one row a person and frame");
    }
    return layout;
}

// Reads the rows in chunks and groups consecutive rows of one frame. A frame with no persons has
// no row and so is not reported.
class NpyTrajectoryReader : public TrajectoryReader {
  public:
    NpyTrajectoryReader(const std::string& path, const SceneUnits& units)
        : in_(path, std::ios::binary), units_(units) {
        if (!in_) throw TrajectoryFileError("cannot be read");
        layout_ = ParseNpyHeader(in_);
        // Fields are found by name, so their order and extra fields do not matter, but the type
        // must match, as ReadRow copies the raw bytes into that type.
        frame_ = Field("frame", "<i8");
        person_ = Field("person", "<i4");
        x_ = Field("x", "<f4");
        y_ = Field("y", "<f4");
        // The size must match exactly: a 128-byte header and 300 rows of 20 bytes make 6128 bytes.
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0 ||
            static_cast<std::uint64_t>(info.st_size) !=
                layout_.headerBytes + layout_.rows * layout_.rowBytes) {
            throw TrajectoryFileError("cut short or padded: the header gives " +
                                      std::to_string(layout_.rows) + " rows of " +
                                      std::to_string(layout_.rowBytes) + " bytes");
        }
        facts_.secondsPerFrame = units.secondsPerFrame;
        facts_.metresPerUnit = units.metresPerUnit;
    }

    bool NextFrame(std::int64_t& frame, std::vector<PersonPlace>& persons) override {
        persons.clear();
        if (!pending_ && !ReadRow()) return false;
        frame = pendingFrame_;
        persons.push_back(*pending_);
        // Cleared once handed out; otherwise the last person of the file would be returned again
        // by the next call.
        pending_.reset();
        while (ReadRow()) {
            // A row of a later frame stays in `pending_` for the next call. Rows of frames 0, 0, 1
            // give two persons, then one, then false.
            if (pendingFrame_ != frame) {
                if (pendingFrame_ < frame) throw TrajectoryFileError("its frames are not in order");
                return true;
            }
            persons.push_back(*pending_);
            pending_.reset();
        }
        return true;
    }

  private:
    std::size_t Field(const std::string& name, const std::string& type) const {
        const auto it = layout_.fields.find(name);
        if (it == layout_.fields.end()) NotAnArray("no field " + name);
        if (it->second.first != type) {
            NotAnArray("field " + name + " is " + it->second.first + ", not " + type);
        }
        return it->second.second;
    }

    template <class T>
    T At(const unsigned char* row, std::size_t offset) const {
        // Rows are packed, so a value may sit at an address unaligned for its type: with 20-byte
        // rows the second row's frame starts at byte 20. The copy avoids reading through a
        // misaligned pointer.
        T value;
        std::memcpy(&value, row + offset, sizeof value);
        return value;
    }

    // Reads the next row into `pending_`; false at the end.
    bool ReadRow() {
        if (read_ == layout_.rows) return false;
        // True at the first call too, as both are 0. A chunk holds whole rows, so no row is split
        // between two: 20000 rows are read as 16384 and then 3616.
        if (chunkAt_ == chunk_.size()) {
            const std::uint64_t rows = std::min<std::uint64_t>(kRowsPerRead, layout_.rows - read_);
            chunk_.resize(rows * layout_.rowBytes);
            if (!in_.read(reinterpret_cast<char*>(chunk_.data()),
                          static_cast<std::streamsize>(chunk_.size()))) {
                throw TrajectoryFileError("cannot be read to its end");
            }
            chunkAt_ = 0;
        }
        const unsigned char* row = chunk_.data() + chunkAt_;
        chunkAt_ += layout_.rowBytes;
        ++read_;
        pendingFrame_ = At<std::int64_t>(row, frame_);
        pending_ = PersonPlace{At<std::int32_t>(row, person_), units_.Metres(At<float>(row, x_)),
                               units_.Metres(At<float>(row, y_))};
        return true;
    }

    static constexpr std::uint64_t kRowsPerRead = 1 << 14;
    std::ifstream in_;
    SceneUnits units_;
    NpyLayout layout_;
    std::size_t frame_ = 0, person_ = 0, x_ = 0, y_ = 0;
    std::vector<unsigned char> chunk_;
    std::size_t chunkAt_ = 0;
    std::uint64_t read_ = 0;
    std::optional<PersonPlace> pending_;
    std::int64_t pendingFrame_ = 0;
};

// ---- SQLite ----

std::optional<double> Number(const std::string& text) {
    double value = 0.0;
    const auto [last, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || last != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

Segment SegmentFromWkt(const std::string& wkt) {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (std::sscanf(wkt.c_str(), "LINESTRING (%lf %lf, %lf %lf)", &x0, &y0, &x1, &y1) != 4) {
        throw TrajectoryFileError("a measurement line it cannot read: " + Quoted(wkt));
    }
    return {MetrePoint(x0, y0), MetrePoint(x1, y1)};
}

// Positions are stored in metres, so nothing is scaled here. `more_` tells whether `rows_` stands
// on a row not yet handed out.
class SqliteTrajectoryReader : public TrajectoryReader {
  public:
    explicit SqliteTrajectoryReader(const std::string& path) {
        try {
            // SQLite does not read the file's content at the open, so one that is no database
            // fails at the first query, in HasTable.
            db_.emplace(path, SqliteDatabase::Mode::Read);
            for (const char* table : {"metadata", "trajectory_data"}) {
                if (!db_->HasTable(table)) {
                    throw TrajectoryFileError(std::string("not a trajectory file: no table ") +
                                              table);
                }
            }
            ReadMetadata();
            ReadGeometry();
            // NextFrame ends a frame at the first row with another number, so unsorted rows would
            // split frames.
            rows_.emplace(db_->Prepare(
                "SELECT frame, id, pos_x, pos_y FROM trajectory_data ORDER BY frame, id"));
            more_ = rows_->Step();
        } catch (const SqliteError& e) {
            throw TrajectoryFileError(std::string("not a trajectory file (") + e.what() + ")");
        }
    }

    bool NextFrame(std::int64_t& frame, std::vector<PersonPlace>& persons) override {
        persons.clear();
        if (!more_) return false;
        try {
            frame = rows_->Integer(0);
            while (more_ && rows_->Integer(0) == frame) {
                persons.push_back({rows_->Integer(1), rows_->Real(2), rows_->Real(3)});
                more_ = rows_->Step();
            }
        } catch (const SqliteError& e) {
            throw TrajectoryFileError(std::string("cannot be read to its end (") + e.what() + ")");
        }
        return true;
    }

  private:
    void ReadMetadata() {
        SqliteStatement query = db_->Prepare("SELECT key, value FROM metadata");
        std::map<std::string, std::string> metadata;
        while (query.Step()) metadata[query.Text(0)] = query.Text(1);
        // A missing key, a NULL and a text that is no number all end as no frame rate. A rate of
        // 25 gives 0.04 seconds a frame.
        const std::optional<double> fps =
            metadata.count("fps") ? Number(metadata["fps"]) : std::nullopt;
        if (!fps || !IsScale(*fps)) {
            throw TrajectoryFileError("not a trajectory file: its metadata give no frame rate");
        }
        facts_.secondsPerFrame = 1.0 / *fps;
        if (metadata.count("metres_per_unit")) {
            const std::optional<double> scale = Number(metadata["metres_per_unit"]);
            if (!scale || !IsScale(*scale)) {
                throw TrajectoryFileError("its metres_per_unit is not a scale");
            }
            facts_.metresPerUnit = *scale;
        }
    }

    // These tables are optional; a file without one leaves the matching fact as it was. Only the
    // first geometry row is used.
    void ReadGeometry() {
        if (db_->HasTable("geometry")) {
            SqliteStatement query = db_->Prepare("SELECT wkt FROM geometry LIMIT 1");
            if (query.Step()) {
                try {
                    facts_.walkable = PolygonFromWkt(query.Text(0));
                } catch (const GeometryError& e) {
                    throw TrajectoryFileError(std::string("its walkable area: ") + e.what());
                }
            }
        }
        if (db_->HasTable("vandro_measurement_areas")) {
            SqliteStatement query =
                db_->Prepare("SELECT wkt FROM vandro_measurement_areas ORDER BY area");
            while (query.Step()) {
                try {
                    facts_.geometry.areas.push_back(PolygonFromWkt(query.Text(0)));
                } catch (const GeometryError& e) {
                    throw TrajectoryFileError(std::string("a measurement area: ") + e.what());
                }
            }
        }
        if (db_->HasTable("vandro_measurement_lines")) {
            SqliteStatement query =
                db_->Prepare("SELECT wkt FROM vandro_measurement_lines ORDER BY line");
            while (query.Step()) facts_.geometry.lines.push_back(SegmentFromWkt(query.Text(0)));
        }
    }

    // Declared before `rows_` so that it is destroyed after it: the statement must be finalized
    // before the database closes.
    std::optional<SqliteDatabase> db_;
    std::optional<SqliteStatement> rows_;
    bool more_ = false;
};

}  // namespace

std::unique_ptr<TrajectoryReader> OpenTrajectory(const std::string& path, const SceneUnits& units) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        throw TrajectoryFileError(errno == ENOENT ? "no such file" : "cannot be read");
    }
    if (!S_ISREG(info.st_mode)) throw TrajectoryFileError("not a regular file");
    if (TrajectoryFormatOf(path) == RecordFormat::Sqlite) {
        return std::make_unique<SqliteTrajectoryReader>(path);
    }
    // Any other name is read as .npy, and refused there if the header is not NumPy's. `units`
    // matters only here, as an SQLite file carries its own scales.
    return std::make_unique<NpyTrajectoryReader>(path, units);
}

}  // namespace vandro
