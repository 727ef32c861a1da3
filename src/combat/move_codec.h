#pragma once
// How a Move reads from designer data (for the .cpp files that describe fields holding moves).
#include <string>

#include "combat/moveset.h"
#include "platform/scene/describe.h"

// A move reads as its fields, then its kind's rule on the number of blows.
template <> struct engine::FieldCodec<Move> {
    static void read(const Json& j, Move& out, LoadContext& ctx) {
        FieldCodec<MoveFields>::read(j, out, ctx);
        const size_t n = out.blows.size();
        ctx.pushField("blows");
        if (out.kind == MoveKind::Combo) {
            if (n == 0) ctx.fail("an empty combo: a combo holds 2 to 4 blows");
            if (n < 2 || n > 4) ctx.fail("a combo holds 2 to 4 blows, this one " + std::to_string(n));
        } else if (n != 1) {
            ctx.fail(std::string("a ") + enumName(out.kind) + " move is one blow, this one has " + std::to_string(n));
        }
        ctx.popField();
    }
    static Json write(const Move& m) { return FieldCodec<MoveFields>::write(m); }
    static void visit(const Move& m, const FieldRules& r, FieldVisitor& vis) { FieldCodec<MoveFields>::visit(m, r, vis); }
};
