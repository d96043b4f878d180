// The interpreter's set-up and its loop over statements: storage for the
// module and for STATIC procedures, then each statement charged its time
// and carried out (most by a function of the file that holds its family),
// and the statements that only move values: assignment, SWAP and MID$ =.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "host/basic/files.hpp"
#include "host/basic/interpreter_internal.hpp"
#include "host/basic/media_internal.hpp"

namespace keel::basic {

// ---- set-up ----

Interpreter::Interpreter(const Program& program, Host& host, Console& console)
    : program_(program),
      nodes_(program.nodes.data()),
      host_(host),
      m_(host.machine()),
      data_(host.data()),
      console_(console),
      storage_(std::make_unique<Storage>()),
      ds_(host.data().segment()),
      def_seg_(host.data().segment()) {
    // Conventional memory is the machine's own RAM from power-on and is
    // never mapped over, so the variables (in the data segment and in far
    // blocks) are read and written in its storage directly. Should a page
    // of it be anything else, everything goes through the page map.
    Memory& mem = m_.memory();
    const auto top = static_cast<std::uint32_t>(m_.config().memory.conventional_kib) * 1024;
    bool plain = top > 0;
    for (std::uint32_t at = 0; plain && at < top; at += Memory::kPageSize)
        mem.scan(static_cast<std::uint16_t>(at >> 4), 0, Memory::kPageSize,
                 [&](std::span<const std::uint8_t> span) {
                     if (span.data() != mem.storage(at)) plain = false;
                 });
    if (plain) {
        conventional_ = mem.storage(0);
        conventional_top_ = top;
    }
    ds_bytes_ = direct(FarAddress{0, ds_}, 0x10000);
    reciprocals_.assign(program.nodes.size(), 0);
    for (std::size_t i = 0; i < program.nodes.size(); ++i) {
        const Node& n = program.nodes[i];
        if (n.op == Op::kNumber && n.number >= 2 && n.number <= 2147483647.0 &&
            n.number == std::floor(n.number))
            reciprocals_[i] = UINT64_MAX / static_cast<std::uint64_t>(n.number) + 1;
    }
    lower_program();
}

Interpreter::Scratch::Scratch(Interpreter& in)
    : in_(in), s_([&]() -> std::string& {
          if (in.scratch_depth_ == in.scratch_.size()) in.scratch_.push_back(std::make_unique<std::string>());
          std::string& s = *in.scratch_[in.scratch_depth_++];
          s.clear();
          return s;
      }()) {}

// Defined here and not in the header, because unique_ptr needs the complete Storage type to delete
// it.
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
            index_frame(*f, p.locals);
            storage_->statics[i] = std::move(f);
        }
        index_frame(g, program_.globals);
        globals_ = g.addr.data();
        globals_host_ = g.host.data();
        global_arrays_ = g.arrays.data();
        enter(&g);
        // What the program queued to play is played before it ends or
        // chains.
        try {
            run_module(g);
        } catch (const EndProgram&) {
            finish_sound();
            throw;
        } catch (const NextProgram&) {
            finish_sound();
            throw;
        }
        finish_sound();
        return 0;
    } catch (const EndProgram& e) {
        return e.code;
    } catch (const NextProgram& next) {
        next_ = next;
        return 0;
    } catch (const HostError& e) {
        throw RuntimeError(line_, e.what());
    }
}

void Interpreter::set_limits(RunLimits limits) {
    limits_ = std::move(limits);
    if (limits_.check_every == 0) limits_.check_every = 1;
    next_check_ = statements_ + 1;
}

// The statement that made statements_ reach next_check_ is not run when a
// limit ends the run there: a limit of N runs N statements.
void Interpreter::checkpoint() {
    if (limits_.statements && statements_ > limits_.statements)
        throw RunStopped(RunStopped::Reason::kLimit,
                         "the statement limit (" + std::to_string(limits_.statements) + ") was reached");
    if (limits_.check) limits_.check();
    std::uint64_t next = limits_.check ? statements_ + limits_.check_every : UINT64_MAX;
    if (limits_.statements) next = std::min(next, limits_.statements + 1);
    next_check_ = next;
}

// The module's code, where an error the program traps goes to its handler
// and RESUME comes back; the loop pays nothing for it until an error.
void Interpreter::run_module(Frame& frame) {
    take_common();
    int pc = start_;
    for (;;) {
        try {
            execute(program_.procs[0], frame, pc);
            return;
        } catch (const RuntimeError& e) {
            if (!trap(e, pc - 1)) throw;
        } catch (const HostError& e) {
            const RuntimeError error(line_, e.what());
            if (!trap(error, pc - 1)) throw error;
        }
        pc = handler_;
    }
}

bool Interpreter::trap(const RuntimeError& e, int failed) {
    if (handler_ < 0 || in_handler_ || e.code() == ErrorCode::kNone) return false;
    in_handler_ = true;
    err_ = e.code();
    err_place_ = e.line();
    resume_pc_ = failed;
    // ERL: the line number of the line, or of the nearest numbered line
    // above it in its file.
    erl_ = 0;
    for (const LineNumber& n : program_.line_numbers)
        if (file_of(n.place) == file_of(e.line()) && line_of(n.place) <= line_of(e.line())) erl_ = n.number;
    return true;
}

void Interpreter::on_jump(const Stmt& s, Frame& frame, int& pc) {
    const std::int32_t n = to_integer(num(arg(s, 0)), Ty::kLng);
    if (n < 0 || n > 255) fail(ErrorCode::kIllegalFunctionCall);
    if (n == 0 || n > s.fn) return;
    if (s.flag) {
        if (frame.gosubs.size() > 10000) fail("Out of stack space");
        frame.gosubs.push_back(pc);
    }
    pc = program_.jump_table[static_cast<std::size_t>(s.target + n - 1)];
}

void Interpreter::fail(const std::string& what) const {
    throw RuntimeError(line_, what);
}
void Interpreter::fail(ErrorCode code) const {
    throw RuntimeError(line_, code);
}

Registers Interpreter::bios_registers() const {
    Registers r;
    r.ds = r.es = data_.segment();
    return r;
}

// ---- statements ----

// Each St the parser emits has its case here; a new statement adds one.
void Interpreter::execute(const Procedure& proc, Frame& frame, int& pc) {
    const Stmt* code = proc.code.data();
    const StmtForm* forms = forms_[static_cast<std::size_t>(&proc - program_.procs.data())].data();
    // However the loop is left, the clock has the time of every statement
    // run.
    struct Charged {
        Interpreter& in;
        ~Charged() { in.charge_quiet(); }
    } charged{*this};
    for (;;) {
        if (forms[pc].quiet && statements_ + 1 < horizon_) [[likely]] {
            // A quiet statement short of the horizon: its safe point would
            // find nothing due, and nothing it does reads the clock.
            ++statements_;
            line_ = code[pc++].line;
        } else {
            charge_quiet();
            if (traps_on_) [[unlikely]]
                check_traps(proc, pc);
            const Stmt& s = code[pc++];
            line_ = s.line;
            if (trace_) trace(s);
            ++charged_;
            charge();
            horizon_ = forms[pc - 1].quiet ? quiet_horizon() : 0;
        }
        const Stmt& s = code[pc - 1];
        switch (forms[pc - 1].kind) {
            case Kind::kAssignInteger: {
                const Node& target = arg(s, 0);
                const std::int32_t v = run_int(s.first + 1);
                if (std::uint8_t* p = target.op == Op::kVar ? host_of(target) : nullptr) {
                    if (target.ty == Ty::kLng) {
                        store(p, static_cast<std::uint32_t>(v));
                        continue;
                    }
                    if (v >= -32768 && v <= 32767) {
                        store(p, static_cast<std::uint16_t>(v));
                        continue;
                    }
                }
                write_integer(place(target), target.ty, v);
                continue;
            }
            case Kind::kAssignSum:
                assign_sum<false>(s);
                continue;
            case Kind::kAssignDifference:
                assign_sum<true>(s);
                continue;
            case Kind::kJump:
                pc = s.target;
                continue;
            case Kind::kAssignString:
                assign_string(s);
                continue;
            case Kind::kJumpUnlessCompare: {
                const Node& c = arg(s, 0);
                const std::int32_t a = run_int(c.first), b = run_int(c.first + 1);
                const int order = (a > b) - (a < b) + 1;  // 0 less, 1 equal, 2 greater
                if (!((forms[pc - 1].holds >> order) & 1)) pc = s.target;
                continue;
            }
            case Kind::kJumpUnlessExact:
                if (run_int(s.first) == 0) pc = s.target;
                continue;
            case Kind::kNextInteger:
                if (next_integer<Ty::kInt>(s)) pc = s.target;
                continue;
            case Kind::kNextLong:
                if (next_integer<Ty::kLng>(s)) pc = s.target;
                continue;
            case Kind::kSwapElements:
                swap_elements(s);
                continue;
            case Kind::kGeneric: break;
        }
        switch (s.op) {
            case St::kAssign:
                assign(arg(s, 0), arg(s, 1));
                break;
            case St::kJump:
                pc = s.target;
                break;
            case St::kJumpIfFalse:
                if (!truth(arg(s, 0))) pc = s.target;
                break;
            case St::kNext: {
                // The addition, then the jump back and the loop's test
                // (which pass their safe points with the next statement's).
                const Node &counter = arg(s, 0), &limit = arg(s, 1), &step = arg(s, 2);
                bool more;
                if (counter.flags & Node::kExact) {
                    const std::int32_t st = ival(step);
                    const std::int32_t v = check_integer(counter.ty, std::int64_t{ival(counter)} + st);
                    if (std::uint8_t* p = counter.op == Op::kVar ? host_of(counter) : nullptr) {
                        if (counter.ty == Ty::kLng)
                            store(p, static_cast<std::uint32_t>(v));
                        else
                            store(p, static_cast<std::uint16_t>(v));
                    } else {
                        write_integer(place(counter), counter.ty, v);
                    }
                    m_.clock().charge(2 * kStatementCycles);
                    more = st >= 0 ? v <= ival(limit) : v >= ival(limit);
                } else {
                    const double st = num(step);
                    const FarAddress at = place(counter);
                    write_number(at, counter.ty, check(counter.ty, read_number(at, counter.ty) + st));
                    m_.clock().charge(2 * kStatementCycles);
                    const double v = read_number(at, counter.ty);
                    more = st >= 0 ? v <= num(limit) : v >= num(limit);
                }
                if (more) pc = s.target;
                break;
            }
            case St::kPrint:
                print(s);
                break;
            case St::kGosub:
                if (frame.gosubs.size() > 10000) fail("Out of stack space");
                frame.gosubs.push_back(pc);
                pc = s.target;
                break;
            case St::kReturn:
                if (frame.gosubs.empty()) fail("RETURN without GOSUB");
                pc = frame.gosubs.back();
                frame.gosubs.pop_back();
                if (media_) [[unlikely]]
                    trap_returned(frame);
                if (pc < 0) return;  // the end of a trap's handler that came inside a procedure
                break;
            case St::kEnd:
                // The end of the module's code within the handler.
                if (s.flag && in_handler_) fail(ErrorCode::kNoResume);
                throw EndProgram{0};
            case St::kStop:
                throw EndProgram{0};
            case St::kExitProc:
                return;
            case St::kCallSub:
                call_procedure(s.index, args(s), s.count, nullptr);
                break;
            case St::kCallLibrary: {
                const Routine* routine = s.flag ? program_.routines[s.index] : nullptr;
                call_library(routine, args(s), s.count,
                             routine ? std::string(routine->name) : program_.unknown_subs[s.index], nullptr);
                break;
            }
            case St::kCallInterrupt:
                call_interrupt(s);
                break;
            case St::kDim:
                dim(s);
                break;
            case St::kErase:
                erase(array(s.slot()));
                break;
            case St::kSwap:
                swap(s);
                break;
            case St::kRead:
                read(s);
                break;
            case St::kRestore:
                data_pointer_ = static_cast<std::size_t>(s.target);
                break;
            case St::kRandomize:
                randomize(s);
                break;
            case St::kSleep:
                sleep(s);
                break;
            case St::kDefSeg:
                def_seg_ = s.count == 0 ? ds() : static_cast<std::uint16_t>(integer(arg(s, 0), Ty::kLng));
                break;
            case St::kPoke: {
                const auto at = static_cast<std::uint16_t>(integer(arg(s, 0), Ty::kLng));
                m_.memory().write8(def_seg_, at, static_cast<std::uint8_t>(integer(arg(s, 1), Ty::kInt)));
                break;
            }
            case St::kOut: {
                const auto port = static_cast<std::uint16_t>(integer(arg(s, 0), Ty::kLng));
                m_.out8(port, static_cast<std::uint8_t>(integer(arg(s, 1), Ty::kInt)));
                break;
            }
            case St::kMidAssign:
                mid_assign(s);
                break;
            case St::kOnError:
                if (s.target >= 0) {
                    handler_ = s.target;
                } else if (in_handler_) {
                    // ON ERROR GOTO 0 in the handler: the error stops the program.
                    throw RuntimeError(err_place_, err_);
                } else {
                    handler_ = -1;
                }
                break;
            case St::kResume:
                if (!in_handler_) fail(ErrorCode::kResumeWithoutError);
                in_handler_ = false;
                err_ = ErrorCode::kNone;
                erl_ = 0;
                pc = s.fn == 0 ? resume_pc_ : s.fn == 1 ? resume_pc_ + 1 : s.target;
                break;
            case St::kError: {
                const std::int32_t n = integer(arg(s, 0), Ty::kLng);
                if (n < 1 || n > 255) fail(ErrorCode::kIllegalFunctionCall);
                fail(static_cast<ErrorCode>(n));
            }
            case St::kOnJump:
                on_jump(s, frame, pc);
                break;
            case St::kEnviron:
                set_environment(s);
                break;
            case St::kSetClock:
                set_date_or_time(s);
                break;
            case St::kWait:
                wait_port(s);
                break;
            case St::kClear:
                clear_variables(frame);
                break;
            case St::kKey:
                key_statement(s);
                break;
            case St::kChain:
                chain(s);
                break;
            case St::kTrace:
                trace_ = s.flag;
                traced_ = -1;
                break;
            case St::kCls:
            case St::kLocate:
            case St::kColor:
            case St::kScreen:
            case St::kWidth:
            case St::kViewPrint:
                screen_statement(s);
                break;
            case St::kBeep:
            case St::kSound:
            case St::kPlay:
                sound_statement(s);
                break;
            case St::kOnEvent:
            case St::kEventControl:
                event_statement(s);
                break;
            case St::kGraphics:
                graphics_statement(s);
                break;
            case St::kOpen:
                open(s);
                break;
            case St::kClose:
                close(s);
                break;
            case St::kWrite:
                write_values(s);
                break;
            case St::kInput:
                input(s);
                break;
            case St::kLineInput:
                line_input(s);
                break;
            case St::kGetPut:
                get_put(s);
                break;
            case St::kField:
                field(s);
                break;
            case St::kLset:
                lset(s);
                break;
            case St::kSeek:
                seek(s);
                break;
            case St::kFileOp:
                file_op(s);
                break;
            case St::kFileWidth:
                file_width(s);
                break;
            case St::kNop:
                break;
        }
    }
}

// ---- statements that move values ----

void Interpreter::assign(const Node& target, const Node& value) {
    // In the number and string cases the value is evaluated before the target is placed: a
    // FUNCTION in it may run statements that change a subscript, and an address taken earlier
    // could be stale.
    switch (target.ty) {
        case Ty::kInt:
        case Ty::kLng:
            if (value.flags & Node::kExact) {
                const std::int32_t v = ival(value);
                // Short cut for a plain variable whose host bytes are known. Array elements and
                // the like, and variables without such bytes, go through write_integer.
                if (std::uint8_t* p = target.op == Op::kVar ? host_of(target) : nullptr) {
                    if (target.ty == Ty::kLng) return store(p, static_cast<std::uint32_t>(v));
                    // A value such as 40000 for an INTEGER is not cut to 16 bits here but falls
                    // through to write_integer.
                    if (v >= -32768 && v <= 32767) return store(p, static_cast<std::uint16_t>(v));
                }
                write_integer(place(target), target.ty, v);
            } else {
                const double v = real(value);
                write_number(place(target), target.ty, v);
            }
            return;
        case Ty::kStr:
        case Ty::kFix: {
            // The whole right side is built in a buffer before the target is written, so A$ = A$ +
            // "X" still reads the old text.
            Scratch v(*this);
            append_text(value, *v);
            write_text(place(target), target.type(), *v);
            return;
        }
        case Ty::kRec: {
            const FarAddress from = place(value), to = place(target);
            // Copied by way of a buffer, so assigning a record to itself does no harm.
            std::vector<std::uint8_t> bytes(target.size);
            m_.memory().read_block(from.segment, from.offset, bytes);
            m_.memory().write_block(to.segment, to.offset, bytes);
            return;
        }
        default: {
            const double v = num(value);
            write_number(place(target), target.ty, v);
            return;
        }
    }
}

void Interpreter::swap(const Stmt& s) {
    const Node& a = arg(s, 0);
    const Node& b = arg(s, 1);
    if (a.ty == Ty::kStr) {
        std::string x = str(a), y = str(b);
        write_text(place(a), a.type(), y);
        write_text(place(b), b.type(), x);
        return;
    }
    const FarAddress pa = place(a), pb = place(b);
    std::uint8_t *da = direct(pa, a.size), *db = direct(pb, a.size);
    if (da && db && a.size <= 8) return exchange_bytes(da, db, a.size);
    Memory& mem = m_.memory();
    if (a.size <= 8) {
        std::uint8_t x[8], y[8];
        const std::span<std::uint8_t> sx(x, a.size), sy(y, a.size);
        mem.read_block(pa.segment, pa.offset, sx);
        mem.read_block(pb.segment, pb.offset, sy);
        mem.write_block(pa.segment, pa.offset, sy);
        mem.write_block(pb.segment, pb.offset, sx);
        return;
    }
    std::vector<std::uint8_t> x(a.size), y(a.size);
    mem.read_block(pa.segment, pa.offset, x);
    mem.read_block(pb.segment, pb.offset, y);
    mem.write_block(pa.segment, pa.offset, y);
    mem.write_block(pb.segment, pb.offset, x);
}

void Interpreter::mid_assign(const Stmt& s) {
    const Node& target = arg(s, 0);
    std::string text = str(target);
    const std::int32_t start = integer(arg(s, 1), Ty::kLng);
    std::int32_t length = arg(s, 2).omitted() ? 0x7FFF : integer(arg(s, 2), Ty::kLng);
    std::string v = str(arg(s, 3));
    if (start < 1 || start > static_cast<std::int32_t>(text.size()) || length < 0)
        fail("Illegal function call");
    std::size_t n =
        std::min<std::size_t>({static_cast<std::size_t>(length), v.size(), text.size() - (start - 1)});
    text.replace(static_cast<std::size_t>(start - 1), n, v.substr(0, n));
    if (target.ty == Ty::kStr) {
        // In place: the text keeps its length and its place in string space.
        const FarAddress a = place(target);
        const StringDescriptor d = StringRef{a.offset}.descriptor(m_);
        m_.memory().write_block(
            ds(), d.text,
            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), d.length));
    } else {
        write_text(place(target), target.type(), text);
    }
}

}  // namespace keel::basic
