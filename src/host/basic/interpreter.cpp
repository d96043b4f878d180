#include "host/basic/interpreter.hpp"

#include <cmath>
#include <cstring>
#include <exception>

#include "host/basic/frames.hpp"
#include "host/basic/text.hpp"
#include "platform/bios/codes.hpp"
#include "platform/bios/data_area_access.hpp"
#include "platform/devices/video_ports.hpp"
#include "platform/layout.hpp"

namespace keel::basic {

namespace {

namespace int10 = bios::int10;

// The program ended (END, SYSTEM, STOP, or the end of the module).
struct EndProgram {
    int code;
};

constexpr int kMaxDepth = 400;
constexpr std::uint16_t kRecordSize = 16;  // HostArrayRecord

}  // namespace

// ---- consoles ----

void StreamConsole::write(std::string_view text, std::uint8_t) {
    if (text == "\r\n") {
        out_ << '\n';
        column_ = 1;
        return;
    }
    out_ << cp437_to_utf8(text, true);
    for (char c : text) {
        if (c == '\r' || c == '\n')
            column_ = 1;
        else if (c == '\b')
            column_ = column_ > 1 ? column_ - 1 : 1;
        else if (c != '\a')
            ++column_;
    }
}

void ScreenConsole::write(std::string_view text, std::uint8_t attribute) {
    const std::uint8_t page = bios::bda8(m_, KEEL_BDA(active_page));
    for (char ch : text) {
        const auto c = static_cast<std::uint8_t>(ch);
        Registers r;
        r.ds = m_.cpu().ds;
        if (c != 7 && c != 8 && c != 10 && c != 13) {
            r.ax = static_cast<std::uint16_t>(int10::kWriteCharAttr << 8 | c);
            r.bx = static_cast<std::uint16_t>((page << 8) | attribute);
            r.cx = 1;
            m_.interrupt(int10::kVector, r);
        }
        r.ax = static_cast<std::uint16_t>(int10::kTeletype << 8 | c);
        r.bx = static_cast<std::uint16_t>((page << 8) | attribute);
        m_.interrupt(int10::kVector, r);
    }
}

int ScreenConsole::column() {
    Registers r;
    r.ds = m_.cpu().ds;
    r.ax = int10::kGetCursor << 8;
    r.bx = static_cast<std::uint16_t>(bios::bda8(m_, KEEL_BDA(active_page)) << 8);
    m_.interrupt(int10::kVector, r);
    return r.dl() + 1;
}

int ScreenConsole::width() {
    int w = bios::bda16(m_, KEEL_BDA(video_columns));
    return w ? w : 80;
}

// ---- set-up ----

Interpreter::Interpreter(const Program& program, Host& host, Console& console)
    : program_(program),
      host_(host),
      m_(host.machine()),
      data_(host.data()),
      console_(console),
      storage_(std::make_unique<Storage>()),
      def_seg_(host.data().segment()) {}

Interpreter::~Interpreter() = default;

std::uint16_t Interpreter::allocate(const Type& t) { return data_.allocate(t.size ? t.size : 2); }

int Interpreter::run() {
    try {
        Frame& g = storage_->globals;
        for (const Type& t : program_.globals) g.addr.push_back(FarAddress{allocate(t), ds()});
        for (const ArrayDecl& d : program_.global_arrays) {
            g.own.push_back(std::make_unique<ArrayInfo>());
            g.own.back()->element = d.element;
            g.own.back()->dims = d.dims;
            g.own.back()->record = data_.allocate(kRecordSize);
            g.arrays.push_back(g.own.back().get());
        }
        storage_->statics.resize(program_.procs.size());
        for (std::size_t i = 1; i < program_.procs.size(); ++i) {
            const Procedure& p = program_.procs[i];
            if (!p.is_static) continue;
            auto f = std::make_unique<Frame>();
            for (const Type& t : p.locals) f->addr.push_back(FarAddress{allocate(t), ds()});
            for (const ArrayDecl& d : p.arrays) {
                f->own.push_back(std::make_unique<ArrayInfo>());
                f->own.back()->element = d.element;
                f->own.back()->dims = d.dims;
                f->own.back()->record = data_.allocate(kRecordSize);
                f->arrays.push_back(f->own.back().get());
            }
            storage_->statics[i] = std::move(f);
        }
        frame_ = &g;
        execute(program_.procs[0], g);
        return 0;
    } catch (const EndProgram& e) {
        return e.code;
    } catch (const HostError& e) {
        throw RuntimeError(line_, e.what());
    }
}

void Interpreter::fail(const std::string& what) const { throw RuntimeError(line_, what); }

void Interpreter::charge() {
    m_.clock().charge(kStatementCycles - Machine::kSafePointCycles);
    m_.safe_point();
}

Registers Interpreter::bios_registers() const {
    Registers r;
    r.ds = r.es = data_.segment();
    return r;
}

// ---- statements ----

void Interpreter::execute(const Procedure& proc, Frame& frame) {
    const Stmt* code = proc.code.data();
    int pc = 0;
    for (;;) {
        const Stmt& s = code[pc++];
        line_ = s.line;
        charge();
        switch (s.op) {
            case St::kAssign: assign(*s.args[0], *s.args[1]); break;
            case St::kJump: pc = s.target; break;
            case St::kJumpIfFalse:
                if (num(*s.args[0]) == 0) pc = s.target;
                break;
            case St::kPrint: print(s); break;
            case St::kGosub:
                if (frame.gosubs.size() > 10000) fail("Out of stack space");
                frame.gosubs.push_back(pc);
                pc = s.target;
                break;
            case St::kReturn:
                if (frame.gosubs.empty()) fail("RETURN without GOSUB");
                pc = frame.gosubs.back();
                frame.gosubs.pop_back();
                break;
            case St::kEnd:
            case St::kStop: throw EndProgram{0};
            case St::kExitProc: return;
            case St::kCallSub: call_procedure(s.proc, s.args, nullptr); break;
            case St::kCallLibrary:
                call_library(s.routine, s.args, s.routine ? std::string(s.routine->name) : program_.unknown_subs[s.fn],
                             nullptr);
                break;
            case St::kCallInterrupt: call_interrupt(s); break;
            case St::kDim: dim(s); break;
            case St::kErase: erase(array(s.slot)); break;
            case St::kSwap: swap(s); break;
            case St::kRead: read(s); break;
            case St::kRestore: data_pointer_ = static_cast<std::size_t>(s.target); break;
            case St::kRandomize: randomize(s); break;
            case St::kSleep: sleep(s); break;
            case St::kDefSeg:
                def_seg_ = s.args.empty() ? ds() : static_cast<std::uint16_t>(to_integer(num(*s.args[0]), Ty::kLng));
                break;
            case St::kPoke: {
                const auto at = static_cast<std::uint16_t>(to_integer(num(*s.args[0]), Ty::kLng));
                m_.memory().write8(def_seg_, at, static_cast<std::uint8_t>(integer(*s.args[1], Ty::kInt)));
                break;
            }
            case St::kOut: {
                const auto port = static_cast<std::uint16_t>(to_integer(num(*s.args[0]), Ty::kLng));
                m_.out8(port, static_cast<std::uint8_t>(integer(*s.args[1], Ty::kInt)));
                break;
            }
            case St::kMidAssign: mid_assign(s); break;
            case St::kCls:
            case St::kLocate:
            case St::kColor:
            case St::kScreen:
            case St::kWidth: screen_statement(s); break;
            case St::kNop: break;
        }
    }
}

void Interpreter::assign(const Expr& target, const Expr& value) {
    switch (target.type.ty) {
        case Ty::kStr:
        case Ty::kFix: {
            std::string v = str(value);
            write_text(place(target), target.type, v);
            return;
        }
        case Ty::kRec: {
            const FarAddress from = place(value), to = place(target);
            std::vector<std::uint8_t> bytes(target.type.size);
            m_.memory().read_block(from.segment, from.offset, bytes);
            m_.memory().write_block(to.segment, to.offset, bytes);
            return;
        }
        default: {
            const double v = num(value);
            write_number(place(target), target.type.ty, v);
            return;
        }
    }
}

void Interpreter::print(const Stmt& s) {
    std::size_t arg = 0;
    bool newline = true;
    const int width = console_.width();
    for (PrintItem item : s.items) {
        newline = true;
        switch (item) {
            case PrintItem::kValue: {
                const Expr& e = *s.args[arg++];
                if (e.type.string()) {
                    console_.write(str(e), attribute_);
                } else {
                    std::string t = format_number(num(e), e.type.ty) + " ";
                    const int col = console_.column();
                    if (col > 1 && col + static_cast<int>(t.size()) - 1 > width) console_.write("\r\n", attribute_);
                    console_.write(t, attribute_);
                }
                break;
            }
            case PrintItem::kSemicolon: newline = false; break;
            case PrintItem::kComma: {
                newline = false;
                const int col = console_.column();
                const int zone = ((col - 1) / 14 + 1) * 14 + 1;
                if (zone > width - 13)
                    console_.write("\r\n", attribute_);
                else
                    console_.write(std::string(static_cast<std::size_t>(zone - col), ' '), attribute_);
                break;
            }
            case PrintItem::kTab: {
                std::int32_t n = integer(*s.args[arg++], Ty::kInt);
                if (n < 1) n = 1;
                n = (n - 1) % width + 1;
                const int col = console_.column();
                if (col > n) {
                    console_.write("\r\n", attribute_);
                    console_.write(std::string(static_cast<std::size_t>(n - 1), ' '), attribute_);
                } else {
                    console_.write(std::string(static_cast<std::size_t>(n - col), ' '), attribute_);
                }
                break;
            }
            case PrintItem::kSpc: {
                std::int32_t n = integer(*s.args[arg++], Ty::kInt);
                if (n < 0) n = 0;
                console_.write(std::string(static_cast<std::size_t>(n % width), ' '), attribute_);
                break;
            }
        }
    }
    if (newline) console_.write("\r\n", attribute_);
}

void Interpreter::allocate_array(ArrayInfo& a, int dims, const std::int32_t* lo, const std::int32_t* hi, bool dynamic) {
    std::uint32_t count = 1;
    for (int i = 0; i < dims; ++i) {
        if (hi[i] < lo[i]) fail("Subscript out of range");
        const std::int64_t n = std::int64_t{hi[i]} - lo[i] + 1;
        if (n * count > 0x10000) fail("Subscript out of range");
        count *= static_cast<std::uint32_t>(n);
        a.lo[i] = lo[i];
        a.extent[i] = static_cast<std::int32_t>(n);
    }
    const std::uint16_t size = a.element.size;
    const std::uint64_t bytes = std::uint64_t{count} * size;
    // String arrays keep their descriptors in the data segment, as BASIC's do.
    a.far = dynamic && a.element.ty != Ty::kStr;
    if (a.far) {
        if (bytes > 0x10000) fail("Out of memory");
        a.data = FarAddress{0, data_.new_far_block(static_cast<std::uint32_t>(std::max<std::uint64_t>(bytes, 16)))};
    } else {
        if (bytes > 0x7FFF) fail("Out of memory");
        a.data = FarAddress{data_.allocate(static_cast<std::uint16_t>(bytes)), ds()};
    }
    a.dims = dims;
    a.count = count;
    a.dynamic = dynamic;
    a.allocated = true;
    Memory& mem = m_.memory();
    const std::uint16_t r = a.record;
    mem.write16(ds(), r, a.data.offset);
    mem.write16(ds(), static_cast<std::uint16_t>(r + 2), a.data.segment);
    mem.write16(ds(), static_cast<std::uint16_t>(r + 4), size);
    mem.write8(ds(), static_cast<std::uint16_t>(r + 6), static_cast<std::uint8_t>(dims));
    mem.write8(ds(), static_cast<std::uint16_t>(r + 7), a.far ? 1 : 0);
    for (int i = 0; i < 2; ++i) {
        mem.write16(ds(), static_cast<std::uint16_t>(r + 8 + 2 * i), static_cast<std::uint16_t>(i < dims ? lo[i] : 0));
        mem.write16(ds(), static_cast<std::uint16_t>(r + 12 + 2 * i), static_cast<std::uint16_t>(i < dims ? hi[i] : 0));
    }
}

void Interpreter::dim(const Stmt& s) {
    ArrayInfo& a = array(s.slot);
    const int dims = static_cast<int>(s.args.size() / 2);
    std::int32_t lo[2] = {0, 0}, hi[2] = {0, 0};
    for (int i = 0; i < dims; ++i) {
        lo[i] = s.args[2 * i] ? integer(*s.args[2 * i], Ty::kLng) : 0;
        hi[i] = integer(*s.args[2 * i + 1], Ty::kLng);
    }
    if (a.allocated) {
        if (!s.fn || !a.dynamic) fail("Array already dimensioned");
        erase(a);
    }
    allocate_array(a, dims, lo, hi, s.flag);
}

void Interpreter::erase(ArrayInfo& a) {
    if (!a.allocated) return;
    if (a.element.ty == Ty::kStr)
        for (std::uint32_t i = 0; i < a.count; ++i)
            data_.free_string(StringRef{static_cast<std::uint16_t>(a.data.offset + i * 4)});
    if (!a.dynamic) {
        // ERASE of a static array clears it.
        m_.memory().fill(a.data.segment, a.data.offset, a.count * a.element.size,
                         a.element.ty == Ty::kFix ? ' ' : 0);
        return;
    }
    if (a.far) data_.free_far_block(a.data.segment);
    a.allocated = false;
    m_.memory().fill(ds(), a.record, 4, 0);
}

void Interpreter::read(const Stmt& s) {
    for (const ExprP& p : s.args) {
        if (data_pointer_ >= program_.data.size()) fail("Out of DATA");
        const DataItem& item = program_.data[data_pointer_++];
        if (p->type.string()) {
            write_text(place(*p), p->type, item.text);
            continue;
        }
        std::string t = item.text;
        double v = 0;
        if (!t.empty()) {
            char* end = nullptr;
            for (char& c : t)
                if (c == 'D' || c == 'd') c = 'E';
            if (t.size() > 2 && t[0] == '&') {
                const int base = (t[1] == 'H' || t[1] == 'h') ? 16 : 8;
                v = static_cast<double>(std::strtol(t.c_str() + ((base == 16 || t[1] == 'O' || t[1] == 'o') ? 2 : 1), &end, base));
            } else {
                v = std::strtod(t.c_str(), &end);
            }
            while (end && (*end == ' ' || *end == '#' || *end == '!' || *end == '%' || *end == '&')) ++end;
            if (item.quoted || !end || *end) {
                line_ = s.line;
                fail("Syntax error");
            }
        }
        write_number(place(*p), p->type.ty, v);
    }
}

void Interpreter::swap(const Stmt& s) {
    const Expr& a = *s.args[0];
    const Expr& b = *s.args[1];
    if (a.type.ty == Ty::kStr) {
        std::string x = str(a), y = str(b);
        write_text(place(a), a.type, y);
        write_text(place(b), b.type, x);
        return;
    }
    const FarAddress pa = place(a), pb = place(b);
    std::vector<std::uint8_t> x(a.type.size), y(a.type.size);
    m_.memory().read_block(pa.segment, pa.offset, x);
    m_.memory().read_block(pb.segment, pb.offset, y);
    m_.memory().write_block(pa.segment, pa.offset, y);
    m_.memory().write_block(pb.segment, pb.offset, x);
}

void Interpreter::mid_assign(const Stmt& s) {
    const Expr& target = *s.args[0];
    std::string text = str(target);
    const std::int32_t start = integer(*s.args[1], Ty::kLng);
    std::int32_t length = s.args[2] ? integer(*s.args[2], Ty::kLng) : 0x7FFF;
    std::string v = str(*s.args[3]);
    if (start < 1 || start > static_cast<std::int32_t>(text.size()) || length < 0) fail("Illegal function call");
    std::size_t n = std::min<std::size_t>({static_cast<std::size_t>(length), v.size(), text.size() - (start - 1)});
    text.replace(static_cast<std::size_t>(start - 1), n, v.substr(0, n));
    if (target.type.ty == Ty::kStr) {
        // In place: the text keeps its length and its place in string space.
        const FarAddress a = place(target);
        const StringDescriptor d = StringRef{a.offset}.descriptor(m_);
        m_.memory().write_block(ds(), d.text,
                                std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), d.length));
    } else {
        write_text(place(target), target.type, text);
    }
}

void Interpreter::call_interrupt(const Stmt& s) {
    const std::int32_t n = integer(*s.args[0], Ty::kInt);
    if (n < 0 || n > 255) fail("Illegal function call");
    const bool x = s.fn != 0;
    const FarAddress in = place(*s.args[1]), out = place(*s.args[2]);
    Memory& mem = m_.memory();
    auto word = [&](FarAddress a, int i) { return mem.read16(a.segment, static_cast<std::uint16_t>(a.offset + 2 * i)); };
    Registers r = m_.cpu();
    r.ax = word(in, 0), r.bx = word(in, 1), r.cx = word(in, 2), r.dx = word(in, 3);
    r.bp = word(in, 4), r.si = word(in, 5), r.di = word(in, 6);
    r.ds = r.es = ds();
    if (x) {
        if (word(in, 8) != 0xFFFF) r.ds = word(in, 8);
        if (word(in, 9) != 0xFFFF) r.es = word(in, 9);
    }
    const std::uint16_t keep = flag::kInterrupt | flag::kDirection | flag::kTrap;
    r.flags = static_cast<std::uint16_t>((word(in, 7) & ~keep) | (m_.cpu().flags & keep));
    m_.interrupt(static_cast<std::uint8_t>(n), r);
    const std::uint16_t values[10] = {r.ax, r.bx, r.cx, r.dx, r.bp, r.si, r.di, r.flags, r.ds, r.es};
    for (int i = 0; i < (x ? 10 : 8); ++i) mem.write16(out.segment, static_cast<std::uint16_t>(out.offset + 2 * i), values[i]);
}

void Interpreter::call_library(const Routine* routine, const std::vector<ExprP>& args, const std::string& name,
                               std::int16_t* result) {
    if (!routine) fail("Subprogram not defined: " + name);
    const std::uint16_t mark = data_.variables_top();
    std::vector<Argument> words;
    std::vector<StringRef> temp_strings;
    struct CopyBack {
        FarAddress to;
        std::uint16_t from, size;
    };
    std::vector<CopyBack> copies;
    Memory& mem = m_.memory();
    auto host_type = [](const Type& t) {
        switch (t.ty) {
            case Ty::kInt: return HostType::kInteger;
            case Ty::kLng: return HostType::kLong;
            case Ty::kSng: return HostType::kSingle;
            case Ty::kDbl: return HostType::kDouble;
            case Ty::kStr: return HostType::kString;
            case Ty::kFix: return HostType::kFixedString;
            default: return HostType::kRecord;
        }
    };
    // A far variable is passed as a near copy, copied back after the call.
    auto near_copy = [&](FarAddress a, std::uint16_t size) {
        if (a.segment == ds()) return a.offset;
        const std::uint16_t t = data_.allocate(size);
        std::vector<std::uint8_t> bytes(size);
        mem.read_block(a.segment, a.offset, bytes);
        mem.write_block(ds(), t, bytes);
        copies.push_back(CopyBack{a, t, size});
        return t;
    };
    try {
        for (std::size_t i = 0; i < args.size(); ++i) {
            const Expr& e = *args[i];
            const ArgKind kind = i < routine->args.size() ? routine->args[i] : ArgKind::kAny;
            if (e.op == Op::kWholeArray) {
                ArrayInfo& a = array(e.slot);
                words.push_back(Argument{HostType::kArray, a.record});
                continue;
            }
            if (kind == ArgKind::kValue && e.type.numeric()) {
                const std::int32_t v = to_integer(num(e), Ty::kLng);
                if (v < -32768 || v > 65535) fail("Overflow");
                words.push_back(Argument::value(static_cast<std::uint16_t>(v)));
                continue;
            }
            if (e.is_place()) {
                const FarAddress a = place(e);
                if (e.type.ty == Ty::kStr) {
                    words.push_back(Argument{HostType::kString, a.offset});
                } else if (e.type.ty == Ty::kFix) {
                    // A descriptor over the fixed string's own bytes.
                    const std::uint16_t text = near_copy(a, e.type.size);
                    const std::uint16_t d = data_.allocate(4);
                    mem.write16(ds(), d, e.type.size);
                    mem.write16(ds(), static_cast<std::uint16_t>(d + 2), text);
                    words.push_back(Argument{HostType::kString, d});
                } else {
                    words.push_back(Argument{host_type(e.type), near_copy(a, e.type.size)});
                }
                continue;
            }
            // An expression: a temporary of the routine's type where it takes
            // a number or a string, else of the expression's own type.
            Type t = e.type.string() ? scalar_type(Ty::kStr) : e.type;
            if (e.type.numeric() && kind == ArgKind::kInteger) t = scalar_type(Ty::kInt);
            if (e.type.numeric() && kind == ArgKind::kLong) t = scalar_type(Ty::kLng);
            const std::uint16_t at = data_.allocate(t.size);
            if (t.ty == Ty::kStr) {
                data_.assign(StringRef{at}, str(e));
                temp_strings.push_back(StringRef{at});
            } else {
                write_number(FarAddress{at, ds()}, t.ty, num(e));
            }
            words.push_back(Argument{host_type(t), at});
        }
        std::optional<std::int16_t> r = host_.call(*routine, words);
        if (result) *result = r.value_or(0);
    } catch (const HostError& e) {
        for (StringRef s : temp_strings) data_.free_string(s);
        data_.release_to(mark);
        fail(e.what());
    }
    for (const CopyBack& c : copies) mem.copy(c.to.segment, c.to.offset, ds(), c.from, c.size);
    for (StringRef s : temp_strings) data_.free_string(s);
    data_.release_to(mark);
}

double Interpreter::call_procedure(int index, const std::vector<ExprP>& args, std::string* text_result) {
    const Procedure& p = program_.procs[index];
    if (args.size() != p.params.size()) fail("Argument-count mismatch");
    if (depth_ >= kMaxDepth) fail("Out of stack space");
    const std::uint16_t mark = data_.variables_top();
    std::vector<StringRef> temp_strings;

    // Arguments are found in the caller's frame.
    std::vector<FarAddress> bound(p.params.size());
    std::vector<ArrayInfo*> bound_arrays(p.params.size(), nullptr);
    for (std::size_t i = 0; i < p.params.size(); ++i) {
        const Param& prm = p.params[i];
        const Expr& a = *args[i];
        if (prm.is_array) {
            if (a.op != Op::kWholeArray) fail("Parameter type mismatch");
            ArrayInfo& arr = array(a.slot);
            if (!(arr.element == prm.type)) fail("Parameter type mismatch");
            bound_arrays[i] = &arr;
            continue;
        }
        if (a.op == Op::kWholeArray) fail("Parameter type mismatch");
        if (a.is_place()) {
            if (!(a.type == prm.type)) fail("Parameter type mismatch");
            bound[i] = place(a);
            continue;
        }
        const std::uint16_t at = allocate(prm.type);
        if (prm.type.numeric() && a.type.numeric()) {
            write_number(FarAddress{at, ds()}, prm.type.ty, num(a));
        } else if (prm.type.string() && a.type.string()) {
            write_text(FarAddress{at, ds()}, prm.type, str(a));
            if (prm.type.ty == Ty::kStr) temp_strings.push_back(StringRef{at});
        } else {
            fail("Parameter type mismatch");
        }
        bound[i] = FarAddress{at, ds()};
    }

    Frame fresh;
    Frame* f = &fresh;
    std::vector<FarAddress> saved_addr;
    std::vector<ArrayInfo*> saved_arrays;
    if (p.is_static) {
        f = storage_->statics[index].get();
        saved_addr = f->addr;
        saved_arrays = f->arrays;
    } else {
        f->addr.reserve(p.locals.size());
        for (const Type& t : p.locals) f->addr.push_back(FarAddress{allocate(t), ds()});
        for (const ArrayDecl& d : p.arrays) {
            f->own.push_back(std::make_unique<ArrayInfo>());
            f->own.back()->element = d.element;
            f->own.back()->dims = d.dims;
            f->own.back()->record = d.is_param ? 0 : data_.allocate(kRecordSize);
            f->arrays.push_back(f->own.back().get());
        }
    }
    for (std::size_t i = 0; i < p.params.size(); ++i) {
        if (p.params[i].is_array)
            f->arrays[p.params[i].slot.index] = bound_arrays[i];
        else
            f->addr[p.params[i].slot.index] = bound[i];
    }

    Frame* caller = frame_;
    const int caller_line = line_;
    frame_ = f;
    ++depth_;
    struct Restore {
        Interpreter& in;
        Frame* caller;
        int line;
        ~Restore() {
            in.frame_ = caller;
            --in.depth_;
            // An error keeps the line where it happened.
            if (std::uncaught_exceptions() == 0) in.line_ = line;
        }
    } restore{*this, caller, caller_line};
    f->gosubs.clear();
    execute(p, *f);

    double value = 0;
    if (p.is_function) {
        const FarAddress r = f->addr[p.result_slot.index];
        if (p.result.string()) {
            if (text_result) *text_result = read_text(r, p.result);
        } else {
            value = read_number(r, p.result.ty);
        }
    }
    if (p.is_static) {
        for (std::size_t i = 0; i < p.params.size(); ++i) {
            if (p.params[i].is_array)
                f->arrays[p.params[i].slot.index] = saved_arrays[p.params[i].slot.index];
            else
                f->addr[p.params[i].slot.index] = saved_addr[p.params[i].slot.index];
        }
    } else {
        std::vector<bool> is_param(p.locals.size(), false);
        for (const Param& prm : p.params)
            if (!prm.is_array) is_param[prm.slot.index] = true;
        for (std::size_t j = 0; j < p.locals.size(); ++j)
            if (p.locals[j].ty == Ty::kStr && !is_param[j]) data_.free_string(StringRef{f->addr[j].offset});
        for (std::size_t j = 0; j < p.arrays.size(); ++j)
            if (!p.arrays[j].is_param) {
                ArrayInfo& a = *f->own[j];
                a.dynamic = true;
                erase(a);
            }
    }
    for (StringRef s : temp_strings) data_.free_string(s);
    data_.release_to(mark);
    return value;
}

void Interpreter::sleep(const Stmt& s) {
    const std::uint64_t start = m_.clock().now();
    const double seconds = s.args.empty() || !s.args[0] ? 0 : num(*s.args[0]);
    auto key_waiting = [&] {
        return bios::bda16(m_, KEEL_BDA(kbd_head)) != bios::bda16(m_, KEEL_BDA(kbd_tail));
    };
    if (seconds <= 0) {
        while (!key_waiting()) m_.wait_for_input();
        return;
    }
    const std::uint64_t until = start + Clock::from_seconds(seconds);
    while (!key_waiting() && m_.clock().now() < until) m_.idle();
}

double Interpreter::rnd(const Expr* arg) {
    constexpr std::uint32_t kMultiplier = 0xFD43FD, kIncrement = 0xC39EC3, kMask = 0xFFFFFF;
    if (arg) {
        const double x = num(*arg);
        if (x == 0) return rnd_last_;
        if (x < 0) {
            const float f = static_cast<float>(x);
            std::uint32_t bits;
            std::memcpy(&bits, &f, 4);
            rnd_seed_ = (bits + (bits >> 24)) & kMask;
        }
    }
    rnd_seed_ = (rnd_seed_ * kMultiplier + kIncrement) & kMask;
    rnd_last_ = static_cast<float>(static_cast<double>(rnd_seed_) / 16777216.0);
    return rnd_last_;
}

void Interpreter::randomize(const Stmt& s) {
    double seed;
    if (s.args.empty() || !s.args[0])
        seed = static_cast<double>(bios::bda16(m_, KEEL_BDA(tick_count)));
    else
        seed = num(*s.args[0]);
    std::uint64_t bits;
    std::memcpy(&bits, &seed, 8);
    const auto hi = static_cast<std::uint32_t>(bits >> 32);
    const std::uint32_t mixed = (hi ^ (hi >> 16)) & 0xFFFF;
    rnd_seed_ = (rnd_seed_ & 0xFF) | (mixed << 8);
}

void Interpreter::screen_statement(const Stmt& s) {
    auto arg = [&](std::size_t i) -> const Expr* { return i < s.args.size() ? s.args[i].get() : nullptr; };
    auto value = [&](std::size_t i, std::int32_t lo, std::int32_t hi) {
        const std::int32_t v = integer(*arg(i), Ty::kLng);
        if (v < lo || v > hi) fail("Illegal function call");
        return v;
    };
    const std::uint8_t page = bios::bda8(m_, KEEL_BDA(active_page));
    const int columns =
        bios::bda16(m_, KEEL_BDA(video_columns)) ? bios::bda16(m_, KEEL_BDA(video_columns)) : 80;
    const int rows = bios::bda8(m_, KEEL_BDA(video_rows)) ? bios::bda8(m_, KEEL_BDA(video_rows)) + 1 : 25;
    Registers r = bios_registers();
    switch (s.op) {
        case St::kCls: {
            if (arg(0)) value(0, 0, 2);
            r.ax = int10::kScrollUp << 8;  // AL 0: the whole window
            r.bx = static_cast<std::uint16_t>(attribute_ << 8);
            r.cx = 0;
            r.dx = static_cast<std::uint16_t>(((rows - 1) << 8) | (columns - 1));
            m_.interrupt(int10::kVector, r);
            r = bios_registers();
            r.ax = int10::kSetCursor << 8;
            r.bx = static_cast<std::uint16_t>(page << 8);
            r.dx = 0;
            m_.interrupt(int10::kVector, r);
            return;
        }
        case St::kLocate: {
            r.ax = int10::kGetCursor << 8;
            r.bx = static_cast<std::uint16_t>(page << 8);
            m_.interrupt(int10::kVector, r);
            int row = r.dh(), col = r.dl();
            if (arg(0)) row = value(0, 1, rows) - 1;
            if (arg(1)) col = value(1, 1, columns) - 1;
            r = bios_registers();
            r.ax = int10::kSetCursor << 8;
            r.bx = static_cast<std::uint16_t>(page << 8);
            r.dx = static_cast<std::uint16_t>((row << 8) | col);
            m_.interrupt(int10::kVector, r);
            if (arg(2) || arg(3) || arg(4)) {
                const bool visible = arg(2) ? value(2, 0, 1) != 0 : true;
                int start = bios::bda8(m_, KEEL_BDA(cursor_start)),
                    end = bios::bda8(m_, KEEL_BDA(cursor_end));
                if (arg(3)) start = value(3, 0, 31);
                if (arg(4)) end = value(4, 0, 31);
                r = bios_registers();
                r.ax = int10::kSetCursorShape << 8;
                r.cx = static_cast<std::uint16_t>(((start & 0x1F) | (visible ? 0 : 0x20)) << 8 | (end & 0x1F));
                m_.interrupt(int10::kVector, r);
            }
            return;
        }
        case St::kColor: {
            std::uint8_t fg = attribute_ & 0x0F, bg = (attribute_ >> 4) & 0x07;
            bool blink = (attribute_ & 0x80) != 0;
            if (arg(0)) {
                const std::int32_t v = value(0, 0, 31);
                fg = static_cast<std::uint8_t>(v & 0x0F);
                blink = v >= 16;
            }
            if (arg(1)) bg = static_cast<std::uint8_t>(value(1, 0, 15) & 0x07);
            attribute_ = static_cast<std::uint8_t>((blink ? 0x80 : 0) | (bg << 4) | fg);
            if (arg(2)) {
                r.ax = int10::kSetCgaPalette << 8;
                r.bx = static_cast<std::uint16_t>(value(2, 0, 15));
                m_.interrupt(int10::kVector, r);
            }
            return;
        }
        case St::kScreen: {
            const std::int32_t mode = value(0, 0, 13);
            constexpr int kModes[14] = {3, 4, 6, -1, -1, -1, -1, 0x0D, 0x0E, 0x10, 0x0F, 0x11, 0x12, 0x13};
            int bios_mode = kModes[mode];
            if (bios_mode < 0) fail("Illegal function call");
            if (mode == 0 && bios::bda16(m_, KEEL_BDA(crt_port)) == devices::video_port::kMonoCrtc)
                bios_mode = 7;
            r.ax = static_cast<std::uint16_t>(int10::kSetMode << 8 | bios_mode);
            m_.interrupt(int10::kVector, r);
            if (arg(3)) {
                r = bios_registers();
                r.ax = static_cast<std::uint16_t>(int10::kSelectPage << 8 | value(3, 0, 7));
                m_.interrupt(int10::kVector, r);
            }
            attribute_ = 0x07;
            return;
        }
        case St::kWidth: {
            if (arg(0)) {
                const std::int32_t w = value(0, 40, 80);
                if (w != 40 && w != 80) fail("Illegal function call");
                const bool mono = bios::bda16(m_, KEEL_BDA(crt_port)) == devices::video_port::kMonoCrtc;
                r.ax = static_cast<std::uint16_t>(int10::kSetMode << 8 | (mono ? 7 : (w == 40 ? 1 : 3)));
                if (!(mono && w == 40)) m_.interrupt(int10::kVector, r);
            }
            if (arg(1)) {
                const std::int32_t h = value(1, 25, 50);
                if (h != 25 && h != 43 && h != 50) fail("Illegal function call");
                if (h != 25) {
                    r = bios_registers();
                    // The 8x8 font: 43 rows on EGA, 50 on VGA.
                    r.ax = int10::kCharacterGenerator << 8 | int10::kLoadFont8;
                    r.bx = 0;
                    m_.interrupt(int10::kVector, r);
                }
            }
            return;
        }
        default: return;
    }
}

// ---- places and storage ----

FarAddress& Interpreter::address(Slot slot) {
    return slot.scope == Scope::kGlobal ? storage_->globals.addr[slot.index] : frame_->addr[slot.index];
}

Interpreter::ArrayInfo& Interpreter::array(Slot slot) {
    ArrayInfo* a = slot.scope == Scope::kGlobal ? storage_->globals.arrays[slot.index] : frame_->arrays[slot.index];
    return *a;
}

FarAddress Interpreter::place(const Expr& e) {
    switch (e.op) {
        case Op::kVar: return address(e.slot);
        case Op::kField: {
            FarAddress a = place(*e.args[0]);
            a.offset = static_cast<std::uint16_t>(a.offset + e.offset);
            return a;
        }
        case Op::kElement: {
            ArrayInfo& a = array(e.slot);
            const int n = static_cast<int>(e.args.size());
            if (!a.allocated) {
                // An array used without DIM has subscripts 0 to 10.
                const std::int32_t lo[2] = {0, 0}, hi[2] = {10, 10};
                allocate_array(a, n, lo, hi, false);
            }
            if (n != a.dims) fail("Wrong number of dimensions");
            std::int64_t index = 0, scale = 1;
            for (int i = 0; i < n; ++i) {
                const std::int64_t k = to_integer(num(*e.args[i]), Ty::kLng) - std::int64_t{a.lo[i]};
                if (k < 0 || k >= a.extent[i]) fail("Subscript out of range");
                index += k * scale;
                scale *= a.extent[i];
            }
            FarAddress at = a.data;
            at.offset = static_cast<std::uint16_t>(at.offset + index * a.element.size);
            return at;
        }
        default: fail("Expected: variable");
    }
}

double Interpreter::read_number(FarAddress a, Ty ty) {
    Memory& mem = m_.memory();
    switch (ty) {
        case Ty::kInt: return static_cast<std::int16_t>(mem.read16(a.segment, a.offset));
        case Ty::kLng: return static_cast<std::int32_t>(mem.read32(a.segment, a.offset));
        case Ty::kSng: {
            const std::uint32_t bits = mem.read32(a.segment, a.offset);
            float f;
            std::memcpy(&f, &bits, 4);
            return f;
        }
        case Ty::kDbl: {
            std::uint64_t bits = mem.read32(a.segment, a.offset) |
                                 (std::uint64_t{mem.read32(a.segment, static_cast<std::uint16_t>(a.offset + 4))} << 32);
            double d;
            std::memcpy(&d, &bits, 8);
            return d;
        }
        default: fail("Type mismatch");
    }
}

void Interpreter::write_number(FarAddress a, Ty ty, double v) {
    Memory& mem = m_.memory();
    switch (ty) {
        case Ty::kInt:
            mem.write16(a.segment, a.offset, static_cast<std::uint16_t>(to_integer(v, Ty::kInt)));
            return;
        case Ty::kLng:
            mem.write32(a.segment, a.offset, static_cast<std::uint32_t>(to_integer(v, Ty::kLng)));
            return;
        case Ty::kSng: {
            const float f = static_cast<float>(check(Ty::kSng, v));
            std::uint32_t bits;
            std::memcpy(&bits, &f, 4);
            mem.write32(a.segment, a.offset, bits);
            return;
        }
        case Ty::kDbl: {
            const double d = check(Ty::kDbl, v);
            std::uint64_t bits;
            std::memcpy(&bits, &d, 8);
            mem.write32(a.segment, a.offset, static_cast<std::uint32_t>(bits));
            mem.write32(a.segment, static_cast<std::uint16_t>(a.offset + 4), static_cast<std::uint32_t>(bits >> 32));
            return;
        }
        default: fail("Type mismatch");
    }
}

std::string Interpreter::read_text(FarAddress a, const Type& t) {
    if (t.ty == Ty::kStr) return data_.text(StringRef{a.offset});
    std::string out(t.size, ' ');
    m_.memory().read_block(a.segment, a.offset, std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(out.data()), out.size()));
    return out;
}

void Interpreter::write_text(FarAddress a, const Type& t, std::string_view v) {
    if (t.ty == Ty::kStr) {
        data_.assign(StringRef{a.offset}, v);
        return;
    }
    // STRING * n: cut or padded with blanks.
    std::string fixed(v.substr(0, t.size));
    fixed.resize(t.size, ' ');
    m_.memory().write_block(a.segment, a.offset,
                            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(fixed.data()), fixed.size()));
}

// ---- expressions ----

double Interpreter::check(Ty work, double v) {
    switch (work) {
        case Ty::kInt:
            if (v < -32768 || v > 32767) fail("Overflow");
            return v;
        case Ty::kLng:
            if (v < -2147483648.0 || v > 2147483647.0) fail("Overflow");
            return v;
        case Ty::kSng: {
            const float f = static_cast<float>(v);
            if (std::isinf(f) || std::isnan(f)) fail("Overflow");
            return f;
        }
        default:
            if (std::isinf(v) || std::isnan(v)) fail("Overflow");
            return v;
    }
}

std::int32_t Interpreter::to_integer(double v, Ty work) {
    const double r = std::nearbyint(v);
    if (work == Ty::kInt) {
        if (!(r >= -32768 && r <= 32767)) fail("Overflow");
    } else if (!(r >= -2147483648.0 && r <= 2147483647.0)) {
        fail("Overflow");
    }
    return static_cast<std::int32_t>(r);
}

std::int32_t Interpreter::integer(const Expr& e, Ty work) { return to_integer(num(e), work); }

double Interpreter::num(const Expr& e) {
    switch (e.op) {
        case Op::kNumber: return e.number;
        case Op::kVar: return read_number(address(e.slot), e.type.ty);
        case Op::kElement:
        case Op::kField: return read_number(place(e), e.type.ty);
        case Op::kNeg: return check(e.work, -num(*e.args[0]));
        case Op::kAdd: return check(e.work, num(*e.args[0]) + num(*e.args[1]));
        case Op::kSub: return check(e.work, num(*e.args[0]) - num(*e.args[1]));
        case Op::kMul: return check(e.work, num(*e.args[0]) * num(*e.args[1]));
        case Op::kDiv: {
            const double a = num(*e.args[0]), b = num(*e.args[1]);
            if (b == 0) fail("Division by zero");
            return check(e.work, a / b);
        }
        case Op::kIDiv:
        case Op::kMod: {
            const std::int32_t a = integer(*e.args[0], e.work), b = integer(*e.args[1], e.work);
            if (b == 0) fail("Division by zero");
            if (e.op == Op::kMod) return check(e.work, static_cast<double>(std::int64_t{a} % b));
            return check(e.work, static_cast<double>(std::int64_t{a} / b));
        }
        case Op::kPow: {
            const double a = num(*e.args[0]), b = num(*e.args[1]);
            if (a == 0 && b < 0) fail("Division by zero");
            const double r = std::pow(a, b);
            if (std::isnan(r)) fail("Illegal function call");
            return check(e.work, r);
        }
        case Op::kEq:
        case Op::kNe:
        case Op::kLt:
        case Op::kLe:
        case Op::kGt:
        case Op::kGe: {
            int c;
            if (e.work == Ty::kStr) {
                const std::string a = str(*e.args[0]), b = str(*e.args[1]);
                c = a.compare(b);
            } else {
                const double a = num(*e.args[0]), b = num(*e.args[1]);
                c = a < b ? -1 : a > b ? 1 : 0;
            }
            bool r = false;
            switch (e.op) {
                case Op::kEq: r = c == 0; break;
                case Op::kNe: r = c != 0; break;
                case Op::kLt: r = c < 0; break;
                case Op::kLe: r = c <= 0; break;
                case Op::kGt: r = c > 0; break;
                default: r = c >= 0; break;
            }
            return r ? -1 : 0;
        }
        case Op::kAnd: return integer(*e.args[0], e.work) & integer(*e.args[1], e.work);
        case Op::kOr: return integer(*e.args[0], e.work) | integer(*e.args[1], e.work);
        case Op::kXor: return integer(*e.args[0], e.work) ^ integer(*e.args[1], e.work);
        case Op::kEqv: return ~(integer(*e.args[0], e.work) ^ integer(*e.args[1], e.work));
        case Op::kImp: return ~integer(*e.args[0], e.work) | integer(*e.args[1], e.work);
        case Op::kNot: return ~integer(*e.args[0], e.work);
        case Op::kForTest: {
            const double c = num(*e.args[0]), limit = num(*e.args[1]), step = num(*e.args[2]);
            return (step >= 0 ? c <= limit : c >= limit) ? -1 : 0;
        }
        case Op::kBuiltin: return builtin_number(e);
        case Op::kCallFunction: return call_procedure(e.fn, e.args, nullptr);
        case Op::kCallLibrary: {
            std::int16_t r = 0;
            call_library(e.routine, e.args, std::string(e.routine->name), &r);
            return r;
        }
        default: fail("Type mismatch");
    }
}

std::string Interpreter::str(const Expr& e) {
    switch (e.op) {
        case Op::kText: return e.text;
        case Op::kVar:
        case Op::kElement:
        case Op::kField: return read_text(place(e), e.type);
        case Op::kConcat: {
            std::string a = str(*e.args[0]);
            a += str(*e.args[1]);
            if (a.size() > 32767) fail("String too long");
            return a;
        }
        case Op::kBuiltin: return builtin_text(e);
        case Op::kCallFunction: {
            std::string r;
            call_procedure(e.fn, e.args, &r);
            return r;
        }
        default: fail("Type mismatch");
    }
}

}  // namespace keel::basic
