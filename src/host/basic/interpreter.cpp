// The interpreter's set-up and its loop over statements: storage for the
// module and for STATIC procedures, then each statement charged its time
// and carried out (most by a function of the file that holds its family),
// and the statements that only move values: assignment, SWAP and MID$ =.

#include <algorithm>
#include <memory>
#include <vector>

#include "host/basic/interpreter_internal.hpp"

namespace keel::basic {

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

// Each St the parser emits has its case here; a new statement adds one.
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

// ---- statements that move values ----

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

}  // namespace keel::basic
