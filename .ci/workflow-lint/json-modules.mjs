// A module hook: a .json file loads as a module whose default export is its
// value, as the parser's imports of its schemas expect. Served as JavaScript,
// not as a JSON module, which some Node.js versions warn of as experimental.
import { readFile } from "node:fs/promises";

export async function load(url, context, nextLoad) {
    if (url.endsWith(".json")) {
        const json = await readFile(new URL(url), "utf8");
        return { format: "module", source: `export default ${json};`, shortCircuit: true };
    }
    return nextLoad(url, context);
}
