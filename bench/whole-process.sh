#!/usr/bin/env bash
# Whole-process timings of quillmere-cli against its floors, interleaved (each round runs every
# command once, in turn) so that a busy machine slows all of them alike; prints medians and the
# ratios they stand for, with the goal beside each.
#
#   1. 1,000 common CJK characters at 18 pt: quillmere-cli against a bare FreeType program
#      (bench/FreeTypeFloor.cpp) over the same distinct glyphs with the same load flags, whose
#      output is checked equal byte for byte; the floor's faster of 1 or 2 threads counts.
#   2. Start-up: quillmere-cli -f 'DejaVu Sans' Hi against figlet Hi (when figlet is installed),
#      with the face cache warm; the same with --font-file naming DejaVu Sans's file; and 2,040
#      Latin letters on one line against figlet's, as wide as it takes.
#   3. Many lines: 100,000 characters as 10,000 lines of 10 against the same characters in one
#      line and in 10 lines of 10,000, per character.
#   4. Distinct characters: 6,000 distinct CJK characters at 72 pt against 3,000, far more
#      glyphs than the engine's cache holds; each glyph is drawn once, so the time doubles.
#
# Usage: bench/whole-process.sh [BUILD-DIR [ROUNDS]]   (default: build, 21 rounds)
# With BASELINE_CLI set to another build of quillmere-cli, that build runs the same commands in
# the same rounds, for figures before and after a change.
set -euo pipefail
cd "$(dirname "$0")/.."
export LC_ALL=C.UTF-8  # texts are cut by characters
bin=${1:-build}/bin
rounds=${2:-21}
cli=$bin/quillmere-cli
floor=$bin/quillmere_freetype_floor
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CACHE_HOME=$work/cache
mkdir -p "$XDG_CACHE_HOME"  # the face cache goes only into a folder that is there

# The 500 most common Chinese characters; texts pick from them with a fixed pseudo-random walk,
# so repeats occur as in real text.
common="的 一 是 在 不 了 有 和 人 这 中 大 为 上 个 国 我 以 要 他 时 来 用 们 生 到 作 地 于 出
就 分 对 成 会 可 主 发 年 动 同 工 也 能 下 过 子 说 产 种 面 而 方 后 多 定 行 学 法 所 民 得 经 十 三 之 进 着 等
部 度 家 电 力 里 如 水 化 高 自 二 理 起 小 物 现 实 加 量 都 两 体 制 机 当 使 点 从 业 本 去 把 性 好 应 开 它 合 还
因 由 其 些 然 前 外 天 政 四 日 那 社 义 事 平 形 相 全 表 间 样 与 关 各 重 新 线 内 数 正 心 反 你 明 看 原 又 么 利
比 或 但 质 气 第 向 道 命 此 变 条 只 没 结 解 问 意 建 月 公 无 系 军 很 情 者 最 立 代 想 已 通 并 提 直 题 党 程 展
五 果 料 象 员 革 位 入 常 文 总 次 品 式 活 设 及 管 特 件 长 求 老 头 基 资 边 流 路 级 少 图 山 统 接 知 较 将 组 见
计 别 她 手 角 期 根 论 运 农 指 几 九 区 强 放 决 西 被 干 做 必 战 先 回 则 任 取 据 处 队 南 给 色 光 门 即 保 治 北
造 百 规 热 领 七 海 口 东 导 器 压 志 世 金 增 争 济 阶 油 思 术 极 交 受 联 什 认 六 共 权 收 证 改 清 己 美 再 采 转
更 单 风 切 打 白 教 速 花 带 安 场 身 车 例 真 务 具 万 每 目 至 达 走 积 示 议 声 报 斗 完 类 八 离 华 名 确 才 科 张
信 马 节 话 米 整 空 元 况 今 集 温 传 土 许 步 群 广 石 记 需 段 研 界 拉 林 律 叫 且 究 观 越 织 装 影 算 低 持 音 众
书 布 复 容 儿 须 际 商 非 验 连 断 深 难 近 矿 千 周 委 素 技 备 半 办 青 省 列 习 响 约 支 般 史 感 劳 便 团 往 酸 历
市 克 何 除 消 构 府 称 太 准 精 值 号 率 族 维 划 选 标 写 存 候 毛 亲 快 效 斯 院 查 江 型 眼 王 按 格 养 易 置 派 层
片 始 却 专 状 育 厂 京 识 适 属 圆 包 火 住 调 满 县 局 照 参 红 细 引 听 该 铁 价 严"
# COUNT characters picked by the MINSTD generator from a fixed seed.
CommonText() {
    tr -s ' \n' '\n\n' <<<"$common" | awk -v count="$1" '
        NF { pick[n++] = $1 }
        END { seed = 12345; for (i = 0; i < count; ++i) { seed = (seed * 48271) % 2147483647;
              printf "%s", pick[seed % n] } }'
}

cjk=$(CommonText 1000)
printf '%s\n' "$cjk" >"$work/cjk.txt"
many=$(CommonText 100000)
printf '%s\n' "$many" >"$work/one-line.txt"
# Every common character takes three bytes in UTF-8.
fold -b -w 30 <<<"$many" >"$work/many-lines.txt"
fold -b -w 30000 <<<"$many" >"$work/ten-lines.txt"

# 2,040 Latin letters picked by the same generator.
latin=$(awk 'BEGIN { seed = 12345; for (i = 0; i < 2040; ++i) { seed = (seed * 48271) % 2147483647;
             printf "%c", (seed % 2 ? 65 : 97) + seed % 26 } }')
dejavu=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf

# Consecutive code points from U+4E00: every one a distinct CJK character.
Distinct() { python3 -c "import sys; print(''.join(chr(0x4E00 + i) for i in range($1)))"; }
Distinct 3000 >"$work/distinct-3000.txt"
Distinct 6000 >"$work/distinct-6000.txt"

# The face 宋体 resolves to, as quillmere-cli's face cache records it.
for ((run = 0; run < 50; ++run)); do
    "$cli" -s 18 x >/dev/null
    face=$(grep -m1 -P '^face\t宋体\t' "$XDG_CACHE_HOME/quillmere/faces" 2>/dev/null || true)
    [ -n "$face" ] && break
done
[ -n "$face" ] || { echo "quillmere-cli never cached its face" >&2; exit 1; }
IFS=$'\t' read -r _ _ index aa hinting hintstyle autohint bitmap color file <<<"$face"
floorArgs=("$file" "$index" "$aa" "$hinting" "$hintstyle" "$autohint" "$bitmap" "$color" 24)

# The floor must write the very bytes quillmere-cli writes.
"$cli" -s 18 <"$work/cjk.txt" >"$work/cli.out"
for threads in 1 2; do
    "$floor" "${floorArgs[@]}" "$threads" "#" " " <"$work/cjk.txt" >"$work/floor.out"
    cmp -s "$work/cli.out" "$work/floor.out" ||
        { echo "the floor's output ($threads threads) differs from quillmere-cli's" >&2; exit 1; }
done
distinct=$(grep -o . <<<"$cjk" | sort -u | wc -l)
echo "1,000 characters, $distinct distinct; outputs equal ($(wc -c <"$work/cli.out") bytes)"

names=() commands=()
add() { names+=("$1"); commands+=("$2"); }
add cli-cjk "'$cli' -s 18 <'$work/cjk.txt'"
add floor-1 "'$floor' $(printf "'%s' " "${floorArgs[@]}") 1 '#' ' ' <'$work/cjk.txt'"
add floor-2 "'$floor' $(printf "'%s' " "${floorArgs[@]}") 2 '#' ' ' <'$work/cjk.txt'"
add cli-hi "'$cli' -f 'DejaVu Sans' Hi"
add file-hi "'$cli' --font-file '$dejavu' Hi"
add cli-latin "'$cli' -f 'DejaVu Sans' '$latin'"
if command -v figlet >/dev/null; then
    add figlet-hi "figlet Hi"
    add figlet-latin "figlet -w 1000000 '$latin'"
fi
add one-line "'$cli' -o /dev/null <'$work/one-line.txt'"
add ten-lines "'$cli' -o /dev/null <'$work/ten-lines.txt'"
add many-lines "'$cli' -o /dev/null <'$work/many-lines.txt'"
add distinct-3000 "'$cli' -s 72 -o /dev/null <'$work/distinct-3000.txt'"
add distinct-6000 "'$cli' -s 72 -o /dev/null <'$work/distinct-6000.txt'"
if [ -n "${BASELINE_CLI:-}" ]; then
    # A face cache of its own: the two builds' answers are kept apart, and each stays warm.
    mkdir -p "$work/base-cache"
    base="XDG_CACHE_HOME='$work/base-cache' '$BASELINE_CLI'"
    eval "$base -f 'DejaVu Sans' Hi" >/dev/null
    add base-cjk "$base -s 18 <'$work/cjk.txt'"
    add base-hi "$base -f 'DejaVu Sans' Hi"
    add base-one "$base -o /dev/null <'$work/one-line.txt'"
    add base-ten "$base -o /dev/null <'$work/ten-lines.txt'"
    add base-many "$base -o /dev/null <'$work/many-lines.txt'"
    add base-3000 "$base -s 72 -o /dev/null <'$work/distinct-3000.txt'"
    add base-6000 "$base -s 72 -o /dev/null <'$work/distinct-6000.txt'"
fi

declare -A times
for ((round = 0; round < rounds; ++round)); do
    for k in "${!names[@]}"; do
        start=$EPOCHREALTIME
        eval "${commands[k]}" >/dev/null
        end=$EPOCHREALTIME
        times[${names[k]}]+="$(((${end/./} - ${start/./})))"$'\n'
    done
done
median() { printf '%s' "${times[$1]}" | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
declare -A med
for name in "${names[@]}"; do
    med[$name]=$(median "$name")
    printf '%-13s median %8.2f ms\n' "$name" "$(awk -v u="${med[$name]}" 'BEGIN {print u / 1000}')"
done
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
floorBest=$((med[floor-1] < med[floor-2] ? med[floor-1] : med[floor-2]))
echo "quillmere-cli / FreeType floor (faster of 1, 2 threads): $(ratio "${med[cli-cjk]}" "$floorBest") (goal 1.05 or less)"
if [ -n "${med[figlet-hi]:-}" ]; then
    echo "quillmere-cli Hi / figlet Hi: $(ratio "${med[cli-hi]}" "${med[figlet-hi]}") (goal 1.5 or less)"
    echo "2,040 Latin letters / figlet's: $(ratio "${med[cli-latin]}" "${med[figlet-latin]}") (goal 1 or less)"
fi
echo "--font-file Hi / -f Hi: $(ratio "${med[file-hi]}" "${med[cli-hi]}") (goal 1.1 or less)"
echo "many lines / one line, per character: $(ratio "${med[many-lines]}" "${med[one-line]}") (goal 1.3 or less)"
echo "many lines / ten lines, per character: $(ratio "${med[many-lines]}" "${med[ten-lines]}")"
echo "6,000 / 3,000 distinct at 72 pt: $(ratio "${med[distinct-6000]}" "${med[distinct-3000]}") (goal 2.5 or less)"
if [ -n "${BASELINE_CLI:-}" ]; then
    echo "baseline: / floor $(ratio "${med[base-cjk]}" "$floorBest")," \
        "Hi / figlet $(ratio "${med[base-hi]}" "${med[figlet-hi]:-1}")," \
        "many / one $(ratio "${med[base-many]}" "${med[base-one]}")," \
        "many / ten $(ratio "${med[base-many]}" "${med[base-ten]}")," \
        "6,000 / 3,000 distinct $(ratio "${med[base-6000]}" "${med[base-3000]}")"
fi
