// The edge runtime's entry point: serves the studio media function with the
// function's environment (its secrets and the project's own address and key).
import { studioMediaHandler } from './handler.js';

Deno.serve(studioMediaHandler((name: string) => Deno.env.get(name)));
