# fennick in a container: built on Debian, shipped on a slim Debian with only the runtime libraries.
# Build: docker build -t fennick .   Run: docker run --rm -v "$PWD:/out" fennick -out /out/sweep.jsonl
FROM debian:bookworm AS build
WORKDIR /src
COPY . .
RUN scripts/bootstrap \
 && cmake --preset release -DFENNICK_TESTS=OFF -DFENNICK_BENCH=OFF >/dev/null \
 && cmake --build --preset release --target fennick

FROM debian:bookworm-slim
RUN apt-get update -qq \
 && apt-get install -y -qq --no-install-recommends ca-certificates libcurl4 \
 && rm -rf /var/lib/apt/lists/*
COPY --from=build /src/build/release/src/fennick /usr/local/bin/fennick
USER 65532:65532
WORKDIR /out
ENTRYPOINT ["/usr/local/bin/fennick"]
