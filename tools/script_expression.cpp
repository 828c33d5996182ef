// Immediate expressions: numbers, constants, parentheses and eleven binary
// operators in 32-bit wrapping arithmetic.
#include <cstdint>
#include <cstring>

#include "tools/script_compiler.h"

namespace {

// The order matters: levelOf tests ranges, AND to SHR and MUL to MOD. TOKEN_REMOVED marks a
// used-up token in place, so the positions of the others never shift during evaluation.
enum TokenKind {
    TOKEN_VALUE,
    TOKEN_REMOVED,
    TOKEN_OPEN,
    TOKEN_CLOSE,
    TOKEN_AND,
    TOKEN_OR,
    TOKEN_XOR,
    TOKEN_SHL,
    TOKEN_SHR,
    TOKEN_MUL,
    TOKEN_DIV,
    TOKEN_MOD,
    TOKEN_ADD,
    TOKEN_SUB
};

// Equals the size of tokenKind_ and tokenValue_. The tests before each store stop at 15 tokens.
const int MAX_TOKENS = 16;

// Bitwise operators and shifts bind tighter than multiplication, and that
// tighter than addition.
int levelOf(int kind) {
    if (kind >= TOKEN_AND && kind <= TOKEN_SHR) return 0;
    if (kind >= TOKEN_MUL && kind <= TOKEN_MOD) return 1;
    if (kind == TOKEN_ADD || kind == TOKEN_SUB) return 2;
    return -1;
}

// 0 with the result, 1 for a division that has none.
int apply(int kind, int32_t left, int32_t right, int32_t* result) {
    // Worked out unsigned, where overflow wraps; signed overflow would be undefined.
    uint32_t a = static_cast<uint32_t>(left), b = static_cast<uint32_t>(right);
    uint32_t r = 0;
    switch (kind) {
    case TOKEN_AND: r = a & b; break;
    case TOKEN_OR: r = a | b; break;
    case TOKEN_XOR: r = a ^ b; break;
    // The count is taken modulo 32, as a shift by 32 or more is undefined: 1 << 33 gives 2.
    case TOKEN_SHL: r = a << (b & 31); break;
    case TOKEN_SHR:
        // Arithmetic: the sign is kept.
        r = a >> (b & 31);
        // Fills the vacated top bits with the sign: -8 >> 1 turns 0xFFFFFFF8 into 0x7FFFFFFC, then
        // 0xFFFFFFFC, which is -4. A count of 0 vacates nothing.
        if ((a & 0x80000000u) && (b & 31)) r |= ~(0xFFFFFFFFu >> (b & 31));
        break;
    case TOKEN_MUL: r = a * b; break;
    case TOKEN_DIV:
    case TOKEN_MOD:
        // INT32_MIN / -1 would be 2147483648, which does not fit 32 bits.
        if (right == 0 || (left == INT32_MIN && right == -1)) return 1;
        r = static_cast<uint32_t>(kind == TOKEN_DIV ? left / right : left % right);
        break;
    case TOKEN_ADD: r = a + b; break;
    case TOKEN_SUB: r = a - b; break;
    default: return 1;
    }
    *result = static_cast<int32_t>(r);
    return 0;
}

int isDigit(char c) { return c >= '0' && c <= '9'; }
// Upper-case letters only, so 0x1F is a number and 0x1f is refused as badly formed.
int isHexDigit(char c) { return isDigit(c) || (c >= 'A' && c <= 'F'); }

// As the C library's strtol: beyond the 32-bit range the value sticks at its end.
int32_t clampedValue(uint64_t magnitude, int negative) {
    if (negative) return magnitude > 0x80000000ull ? INT32_MIN : static_cast<int32_t>(0 - magnitude);
    // Hexadecimal is clamped as well: 0xFFFFFFFF becomes 2147483647, not -1.
    return magnitude > 0x7FFFFFFFull ? INT32_MAX : static_cast<int32_t>(magnitude);
}

}  // namespace

// Works in three passes over one token array: split the text, reduce each parenthesised span, then
// reduce what is left. *value is set only on success; on failure the error has already been
// reported.
int ScriptCompiler::evaluateImmediate(const char* text, int32_t* value) {
    int length = static_cast<int>(std::strlen(text));
    // Keeps every single value within parseValue's 128-byte buffer, so none is cut there.
    if (length >= 128) return fail(MSG_IMMEDIATE_TOO_LONG, shortened(text, 127));
    tokenCount_ = 0;
    int valueStart = -1;
    // Runs on to the terminating NUL, which ends a last value just as a blank or an operator does.
    for (int i = 0; i <= length; ++i) {
        char c = text[i];
        int kind = -1, width = 1;
        switch (c) {
        case '(': kind = TOKEN_OPEN; break;
        case ')': kind = TOKEN_CLOSE; break;
        case '*': kind = TOKEN_MUL; break;
        case '/': kind = TOKEN_DIV; break;
        case '%': kind = TOKEN_MOD; break;
        case '&': kind = TOKEN_AND; break;
        case '|': kind = TOKEN_OR; break;
        case '^': kind = TOKEN_XOR; break;
        case '<':
            if (text[i + 1] == '<') kind = TOKEN_SHL, width = 2;
            break;
        case '>':
            if (text[i + 1] == '>') kind = TOKEN_SHR, width = 2;
            break;
        // A sign belongs to its number unless a blank follows.
        case '+':
            // "5 + 3" gives three tokens and 8. "5 +3" gives two values with no operator, of which
            // the first, 5, is the result. "5+3" stays one word, which parseValue refuses.
            if (text[i + 1] == ' ' || text[i + 1] == '\t') kind = TOKEN_ADD;
            break;
        case '-':
            if (text[i + 1] == ' ' || text[i + 1] == '\t') kind = TOKEN_SUB;
            break;
        default: break;
        }
        // A lone '<' or '>' also lands here and becomes part of the value's text.
        if (kind < 0 && c != ' ' && c != '\t' && c != 0) {
            if (valueStart < 0) valueStart = i;
            // The trail byte of a double-byte character is never an operator.
            if (leadByte(static_cast<unsigned char>(c)) && text[i + 1]) ++i;
            continue;
        }
        if (valueStart >= 0) {
            int32_t v = 0;
            if (parseValue(text + valueStart, i - valueStart, 1, &v) != 0) return 1;
            if (tokenCount_ >= MAX_TOKENS - 1) return fail(MSG_IMMEDIATE_TOO_MANY_TOKENS, text);
            tokenKind_[tokenCount_] = TOKEN_VALUE;
            tokenValue_[tokenCount_++] = v;
            valueStart = -1;
        }
        if (kind >= 0) {
            if (tokenCount_ >= MAX_TOKENS - 1) return fail(MSG_IMMEDIATE_TOO_MANY_TOKENS, text);
            tokenKind_[tokenCount_] = kind;
            tokenValue_[tokenCount_++] = 0;
            // Steps over the second character of << and >>.
            i += width - 1;
        }
    }
    if (tokenCount_ == 0) return fail(MSG_IMMEDIATE_NO_VALUE, text);

    // Parentheses, innermost first.
    for (;;) {
        // The last '(' has no other one behind it, so the first ')' after it is its partner. Each
        // round removes one pair until none is left.
        int open = -1;
        for (int k = 0; k < tokenCount_; ++k)
            if (tokenKind_[k] == TOKEN_OPEN) open = k;
        if (open < 0) break;
        int close = -1;
        for (int k = open + 1; k < tokenCount_ && close < 0; ++k)
            if (tokenKind_[k] == TOKEN_CLOSE) close = k;
        if (close < 0) return fail(MSG_IMMEDIATE_NO_CLOSE, text);
        tokenKind_[open] = tokenKind_[close] = TOKEN_REMOVED;
        if (applyOperators(open + 1, close - 1) != 0) return fail(MSG_IMMEDIATE_BAD_FORMAT, text);
    }
    // Every '(' has taken its partner by now, so a ')' still present never had one.
    for (int k = 0; k < tokenCount_; ++k)
        if (tokenKind_[k] == TOKEN_CLOSE) return fail(MSG_IMMEDIATE_NO_OPEN, text);
    // The last span is that of the tokens still present; a parenthesised one
    // runs from the position after its '(', present or not.
    int first = 0, last = tokenCount_ - 1;
    while (first < last && tokenKind_[first] == TOKEN_REMOVED) ++first;
    while (last > first && tokenKind_[last] == TOKEN_REMOVED) --last;
    if (applyOperators(first, last) != 0) return fail(MSG_IMMEDIATE_BAD_FORMAT, text);
    // Values with no operator between them: the first one counts.
    for (int k = 0; k < tokenCount_; ++k)
        if (tokenKind_[k] == TOKEN_VALUE) {
            *value = tokenValue_[k];
            return 0;
        }
    return fail(MSG_IMMEDIATE_NO_VALUE, text);
}

// Reduces positions first to last in place, one precedence level at a time and left to right
// within a level. In "2 + 3 * 4" the product 12 replaces the 3, then the sum 14 replaces the 2. In
// "1 + 6 & 3" the & comes first, giving 1 + 2 = 3.
int ScriptCompiler::applyOperators(int first, int last) {
    for (int level = 0; level < 3; ++level) {
        // An operator at the span's first position is never examined.
        for (int p = first + 1; p <= last; ++p) {
            if (levelOf(tokenKind_[p]) != level) continue;
            // An operator at the end of the span has no right operand.
            if (p >= last || p <= 0) return 1;
            // The nearest operands may lie further away, since tokens already used up remain
            // between them.
            int left = p - 1, right = p + 1;
            while (left >= 0 && tokenKind_[left] != TOKEN_VALUE) --left;
            while (right < tokenCount_ && tokenKind_[right] != TOKEN_VALUE) ++right;
            if (left < 0 || right >= tokenCount_) return 1;
            int32_t result = 0;
            if (apply(tokenKind_[p], tokenValue_[left], tokenValue_[right], &result) != 0) return 1;
            tokenValue_[left] = result;
            tokenKind_[p] = tokenKind_[right] = TOKEN_REMOVED;
        }
    }
    return 0;
}

// Reads a number, or looks up a constant of the given type. A define without a value has type 0,
// so in an immediate, which asks for type 1, its name counts as undefined.
int ScriptCompiler::parseValue(const char* text, int length, int type, int32_t* value) {
    char token[128];
    if (length > 127) length = 127;
    std::memcpy(token, text, length);
    token[length] = 0;

    char c = token[0];
    if (isDigit(c) || c == '+' || c == '-') {
        int negative = c == '-';
        int i = isDigit(c) ? 0 : 1;
        uint64_t magnitude = 0;
        if (token[i] == '0' && token[i + 1] == 'x') {
            for (int k = i + 2; k < length; ++k) {
                if (!isHexDigit(token[k])) return fail(MSG_BAD_FORMAT, token);
                int digit = isDigit(token[k]) ? token[k] - '0' : token[k] - 'A' + 10;
                // Growth stops once the value is far beyond 32 bits. However many digits follow,
                // the 64-bit number cannot wrap back into range, and clampedValue still sees it as
                // too large.
                if (magnitude <= 0xFFFFFFFFFull) magnitude = magnitude * 16 + digit;
            }
        } else {
            for (int k = i; k < length; ++k) {
                if (!isDigit(token[k])) return fail(MSG_BAD_FORMAT, token);
                if (magnitude <= 0xFFFFFFFFFull) magnitude = magnitude * 10 + (token[k] - '0');
            }
            // "010" is refused instead of being read as octal or as ten; a single "0" passes.
            if (length - i > 1 && token[i] == '0') return fail(MSG_LEADING_ZERO, token);
        }
        *value = clampedValue(magnitude, negative);
        return 0;
    }

    int found = findDefine(token, type);
    if (found < 0) return fail(MSG_UNDEFINED_CONSTANT, token);
    defines_[found].used = 1;
    *value = defines_[found].value;
    return 0;
}
